#pragma once

#include <QString>

// The alert dialog as the alert holder sees it; the shell provides the screen.
class alertDialog {
public:
    virtual ~alertDialog() = default;
    virtual void init(const QString &_msg, const QString &tit, bool button) = 0;
    // Raises the dialog above every other child of its parent.
    virtual void move_to_top() = 0;
};

// Where alert dialogs live (the application root): makes one, placed at the stage's top-left
// corner and sized to the application area, and takes it away again.
class alertHost {
public:
    virtual ~alertHost() = default;
    virtual alertDialog *createAlert() = 0;
    virtual void removeAlert(alertDialog *dialog) = 0;
};
