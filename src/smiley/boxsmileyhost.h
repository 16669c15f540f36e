#pragma once

#include <QString>

// What the smiley picker needs of the screen that opens it: the screen's input line `_input`
// and the operation that removes the picker.
class boxsmileyHost {
public:
    virtual ~boxsmileyHost() = default;

    virtual QString inputText() const = 0;
    virtual void setInputText(const QString &text) = 0;
    // Takes the focus away from every control of the screen.
    virtual void clearFocus() = 0;
    // Caret at the end of the input and the focus on it; false if that could not be done.
    virtual bool focusInputAtEnd() = 0;
    virtual void removeboxsmile() = 0;
};
