#pragma once

#include "filterpopup.h"

class clip_usr;

// The user list's pop-up: filters the users by sex, or shows everybody again.
class comboFilter : public filterPopup {
    Q_OBJECT
    QML_NAMED_ELEMENT(UserFilter)
    QML_UNCREATABLE("made by the user list")

public:
    comboFilter(clip_usr &owner, QObject *parent = nullptr);
};
