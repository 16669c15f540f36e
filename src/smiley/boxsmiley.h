#pragma once

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class boxsmileyHost;

// The smiley picker's logic: 27 pictures in three rows; a tap writes the picture's code at the
// end of the host's input and closes the box. Its design is Boxsmiley.qml.
class boxsmiley : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BoxsmileyController)
    QML_UNCREATABLE("made by the screen that hosts it")
    Q_PROPERTY(QVariantList smileys READ smileys NOTIFY smileysChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
public:
    static constexpr int kMaxInputLength = 140;
    static constexpr int kPictureSize = 32;
    static inline const QString kPlaceholderText = QStringLiteral("Scrivi qualcosa...");

    explicit boxsmiley(boxsmileyHost *host, QObject *parent = nullptr);

    // Set-up when the box is first shown: the pictures, then `back`.
    Q_INVOKABLE void setup();
    void createSmileys();
    // A tap on the picture with this code; false when the tap was ignored.
    Q_INVOKABLE bool insertSmiley(const QString &code);
    Q_INVOKABLE void removeList();
    void removelistenr();

    // Each entry: {name, code, source (URL), x, y, width, height}.
    QVariantList smileys() const { return m_smileys; }
    bool listening() const { return m_listening; }

signals:
    void smileysChanged();
    void listeningChanged();

private:
    boxsmileyHost *m_host;
    QVariantList m_smileys;
    bool m_listening = false;
};
