#pragma once

#include "rootscreens.h"

// Gives appRoot its login screens and their design.
class loginScreens : public rootScreens {
public:
    QObject *newLogin(appRoot &root) override;
    QUrl loginDesign() const override;
    // Runs the connect step (one per appRoot, made on the first tap).
    void startConnect(appRoot &root) override;
};
