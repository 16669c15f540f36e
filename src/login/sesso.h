#pragma once

#include "picker.h"

// The sex picker: "Uomo", "Donna" and "Coppia".
class sesso : public picker {
    Q_OBJECT
    QML_NAMED_ELEMENT(SexPicker)
    QML_UNCREATABLE("made by the login screen")

public:
    explicit sesso(login &owner, QObject *parent = nullptr);
    QString title() const override;

protected:
    void removeFromOwner() override;
};
