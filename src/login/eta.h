#pragma once

#include "picker.h"

// The age picker: the ages 0 to 99, each as the number followed by " anni". Ages under 18 are
// offered and refused only on entering. It opens at the chosen age, or at 18 when there is none.
class eta : public picker {
    Q_OBJECT
    QML_NAMED_ELEMENT(AgePicker)
    QML_UNCREATABLE("made by the login screen")

public:
    explicit eta(login &owner, QObject *parent = nullptr);
    QString title() const override;

protected:
    void removeFromOwner() override;
    int defaultRow() const override { return 18; }
};
