/*
 * Fills the smiley picker and writes the chosen code into the host's input. setup() builds the
 * list and then starts accepting taps; a successful insertSmiley() ends in removeList(), and
 * further taps are ignored until setup() runs again.
 */
#include "boxsmiley.h"

#include "boxsmileyhost.h"
#include "smileypictures.h"
#include "smileyvocabulary.h"

boxsmiley::boxsmiley(boxsmileyHost *host, QObject *parent)
    : QObject(parent)
    , m_host(host) {}

void boxsmiley::setup() {
    createSmileys();
    m_listening = true;
    emit listeningChanged();
}

void boxsmiley::createSmileys() {
    m_smileys.clear();
    const QStringList &names = smiley::pickerNames();
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        // Ten pictures to a row on a 50-pixel grid with a 5-pixel margin: i = 12 gives x = 105, y
        // = 55.
        m_smileys.append(QVariantMap{
            {u"name"_qs, name},
            {u"code"_qs, smiley::codeOf(name)},
            {u"source"_qs, smiley::pictureUrl(name)},
            {u"x"_qs, (i % 10) * 50 + 5},
            {u"y"_qs, (i / 10) * 50 + 5},
            {u"width"_qs, kPictureSize},
            {u"height"_qs, kPictureSize},
        });
    }
    emit smileysChanged();
}

bool boxsmiley::insertSmiley(const QString &code) {
    if (!m_listening || !m_host)
        return false;
    // Only codes from the current list are accepted, so the design cannot insert other text.
    const bool offered = std::any_of(m_smileys.cbegin(), m_smileys.cend(), [&](const QVariant &s) {
        return s.toMap().value(u"code"_qs).toString() == code;
    });
    if (!offered)
        return false;
    QString input = m_host->inputText();
    // Measured before the code is added: an input of exactly 140 characters still takes one.
    if (input.size() > kMaxInputLength)
        return false;
    if (input == kPlaceholderText)
        input.clear();
    m_host->clearFocus();
    m_host->setInputText(input + code);
    m_host->focusInputAtEnd(); // a failure here leaves the code written
    removeList();
    return true;
}

void boxsmiley::removeList() {
    if (!m_listening)
        return;
    // Done before the host is called, so a nested removeList() returns at once.
    removelistenr();
    if (m_host)
        m_host->removeboxsmile();
}

void boxsmiley::removelistenr() {
    m_listening = false;
    emit listeningChanged();
}
