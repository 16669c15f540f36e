// The input line of a conversation, its keyboard and its smiley picker.
#include "chatcomposer.h"

#include "approot.h"
#include "boxsmiley.h"
#include "placedcontrol.h"
#include "smileyvocabulary.h"
#include "utility.h"

ChatComposer::ChatComposer(appRoot &root, const Controls &controls, const QString &placeholder,
                           QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_controls(controls)
    , m_placeholder(placeholder) {
    // The placeholder is stored as the input's text; a line the user typed that reads the same
    // is a real line, so whether the text was typed is kept beside it.
    connect(m_controls.input, &ScreenControl::textChanged, this, [this] { m_inputTyped = false; });
    connect(m_controls.input, &ScreenControl::edited, this, &ChatComposer::onEdited);
}

bool ChatComposer::inputShowsPlaceholder() const {
    return !m_inputTyped && m_controls.input->text() == m_placeholder;
}

void ChatComposer::setArmed(bool armed) {
    m_armed = armed;
    if (armed)
        connect(m_controls.input, &ScreenControl::focusIn, this, &ChatComposer::startListening,
                Qt::UniqueConnection);
    else
        disconnect(m_controls.input, &ScreenControl::focusIn, this, &ChatComposer::startListening);
}

void ChatComposer::startListening() {
    ScreenControl *input = m_controls.input;
    m_listening = true;
    disconnect(input, &ScreenControl::focusIn, this, &ChatComposer::startListening);
    connect(input, &ScreenControl::focusedChanged, this, &ChatComposer::onFocusChanged,
            Qt::UniqueConnection);
    if (inputShowsPlaceholder())
        input->setText(QString());
    else if (!input->text().isEmpty())
        input->placeCaret(int(input->text().size()));
}

void ChatComposer::stopListening() {
    m_listening = false;
    disconnect(m_controls.input, &ScreenControl::focusedChanged, this,
               &ChatComposer::onFocusChanged);
    if (m_armed)
        connect(m_controls.input, &ScreenControl::focusIn, this, &ChatComposer::startListening,
                Qt::UniqueConnection);
}

void ChatComposer::onFocusChanged() {
    if (!m_controls.input->hasFocus())
        stopListening();
}

void ChatComposer::onEdited() {
    m_inputTyped = true;
    if (m_listening)
        showButtonsByInput();
}

void ChatComposer::onKeyEvent(int key) {
    if (!m_listening)
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit sendRequested();
        return;
    }
    showButtonsByInput();
}

void ChatComposer::showButtonsByInput() {
    if (!m_controls.sendAlternative)
        return;
    const bool empty = m_controls.input->text().isEmpty();
    m_controls.sendAlternative->setVisible(empty);
    m_controls.send->setVisible(!empty);
}

void ChatComposer::onDisplayAreaChangeMove() {
    if (m_keyboardOpen)
        return;
    m_root.chageImput();
    m_controls.send->setLook(2);
    m_controls.smiley->_sendfake->setVisible(true);
    setCatchers(true);
    m_keyboardOpen = true;
    emit keyboardOpenChanged(true);
}

void ChatComposer::onDisplayAreaChange() {
    if (!m_keyboardOpen)
        return;
    m_root.chagereset();
    setCatchers(false);
    m_controls.send->setLook(1);
    m_controls.smiley->_sendfake->setText(QString());
    m_controls.smiley->_sendfake->setVisible(false);
    m_keyboardOpen = false;
    emit keyboardOpenChanged(false);
}

void ChatComposer::setCatchers(bool on) {
    // A focus catcher hands the keyboard and the focus back to the input.
    for (FocusCatchingButton *button : {m_controls.send, m_controls.smiley}) {
        if (on)
            connect(button->_sendfake, &ScreenControl::focusIn, this, &ChatComposer::showKeyboard,
                    Qt::UniqueConnection);
        else
            disconnect(button->_sendfake, &ScreenControl::focusIn, this,
                       &ChatComposer::showKeyboard);
    }
}

void ChatComposer::showKeyboard() {
    emit softKeyboardRequested();
    m_controls.input->requestFocus();
}

QString ChatComposer::cleanTyped(const QString &text) {
    return utility::eliminaHtml(
        utility::filterword(utility::noSpazio(smiley::renameReserved(text))));
}

void ChatComposer::clearAfterSend() {
    m_controls.input->setText(QString());
    m_controls.input->requestFocus();
}

void ChatComposer::openSmileys() {
    if (m_smileys)
        return;
    m_smileys = new boxsmiley(this, this);
    emit smileyBoxChanged();
}

void ChatComposer::removeboxsmile() {
    showButtonsByInput();
    if (!m_smileys)
        return;
    boxsmiley *old = m_smileys;
    m_smileys = nullptr;
    emit smileyBoxChanged();
    old->deleteLater();
}

QString ChatComposer::inputText() const {
    return m_controls.input->text();
}

void ChatComposer::setInputText(const QString &text) {
    m_controls.input->setText(text);
}

void ChatComposer::clearFocus() {
    emit focusCleared();
}

bool ChatComposer::focusInputAtEnd() {
    m_controls.input->requestFocus();
    m_controls.input->placeCaret(int(m_controls.input->text().size()));
    return true;
}
