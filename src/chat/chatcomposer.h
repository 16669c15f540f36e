#pragma once

#include "boxsmileyhost.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("placedcontrol.h")
Q_MOC_INCLUDE("boxsmiley.h")

class appRoot;
class boxsmiley;
class FocusCatchingButton;
class ScreenControl;

// The line a conversation is typed into, shared by the chat screen and the private window: the
// input and its placeholder, listening to it while it has the focus, the send and smiley
// buttons' focus catchers while the soft keyboard is open, the smiley picker, and the clean-up
// of a typed line before it is sent. It moves no control but its own: a screen that lays itself
// out around the keyboard follows keyboardOpenChanged().
class ChatComposer : public QObject, public boxsmileyHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its screen")
    // The controls of the input row (ComposerRow.qml) and the open smiley picker, whichever
    // screen the row sits on.
    Q_PROPERTY(ScreenControl *_input READ input CONSTANT)
    Q_PROPERTY(FocusCatchingButton *sendBTN READ sendButton CONSTANT)
    Q_PROPERTY(FocusCatchingButton *btn_add_smi READ smileyButton CONSTANT)
    Q_PROPERTY(boxsmiley *clip_smi READ smileyBox NOTIFY smileyBoxChanged)

public:
    struct Controls {
        ScreenControl *input;
        FocusCatchingButton *send;
        FocusCatchingButton *smiley;
        // Shown in the send button's place while the input is empty; null: the send button
        // stays as it is.
        ScreenControl *sendAlternative = nullptr;
    };

    ChatComposer(appRoot &root, const Controls &controls, const QString &placeholder,
                 QObject *parent);

    // The input shows the placeholder: its text is the placeholder and the user did not type it.
    bool inputShowsPlaceholder() const;
    // Keys and edits of the input count: it has had the focus since it was last armed.
    bool isListening() const { return m_listening; }
    // Whether the input's focus makes it listen (the screen shows it and its handlers are on).
    void setArmed(bool armed);
    void startListening();
    void stopListening();
    // A key went down in the input (a Qt key code): Return and Enter ask for a send.
    Q_INVOKABLE void onKeyEvent(int key);
    // The send button while the input has text, the alternative while it is empty.
    void showButtonsByInput();

    // The soft keyboard opened over the input, and closed again.
    Q_INVOKABLE void onDisplayAreaChangeMove();
    Q_INVOKABLE void onDisplayAreaChange();
    bool keyboardOpen() const { return m_keyboardOpen; }

    // A typed line made safe to send: the icon-code names the client writes itself renamed,
    // runs of spaces, filtered words and markup taken out.
    static QString cleanTyped(const QString &text);
    // After a send: the input empty and focused again.
    void clearAfterSend();

    ScreenControl *input() const { return m_controls.input; }
    FocusCatchingButton *sendButton() const { return m_controls.send; }
    FocusCatchingButton *smileyButton() const { return m_controls.smiley; }
    boxsmiley *smileyBox() const { return m_smileys; }
    void openSmileys();

    // boxsmileyHost
    QString inputText() const override;
    void setInputText(const QString &text) override;
    void clearFocus() override;
    bool focusInputAtEnd() override;
    void removeboxsmile() override;

signals:
    void keyboardOpenChanged(bool open);
    void sendRequested();
    // Asks the design for the soft keyboard over the input.
    void softKeyboardRequested();
    // Asks the design to take the focus away from every control.
    void focusCleared();
    void smileyBoxChanged();

private:
    void onFocusChanged();
    void onEdited();
    void showKeyboard();
    void setCatchers(bool on);

    appRoot &m_root;
    Controls m_controls;
    QString m_placeholder;
    boxsmiley *m_smileys = nullptr;
    bool m_armed = false;
    bool m_listening = false;
    bool m_keyboardOpen = false;
    // The input's text came from the user's typing (see inputShowsPlaceholder()).
    bool m_inputTyped = false;
};
