#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>

#include <memory>

class QQuickItem;
class QTextDocument;

namespace rtmp {
class CallbackTarget;
class NetConnection;
} // namespace rtmp

// The peer: what a Qt developer would write for a chat log that takes rich lines, a QML
// TextArea (RichText, read-only, wrapped, in a Flickable that follows the newest line) of the
// output's size and font, fed over its own chat connection with the same lines in the same
// shape, smileys and status icons as 20-pixel inline images of the same pictures. It is kept to
// the newest 40 lines, as ours, so that neither grows for ever.
class textAreaPeer : public QObject {
    Q_OBJECT
public:
    explicit textAreaPeer(quint16 port, QObject *parent = nullptr);
    ~textAreaPeer() override;

    // Shows the window and logs in; ready() tells how it went.
    void start();
    QQuickWindow *window() const { return m_window.get(); }
    // The text of the lines in view, as far as the area shows them.
    QString visibleText() const;

    // The public line shape, the codes turned into inline images.
    static QString html(const QString &nick, const QString &line, const QString &status);

signals:
    void ready(bool ok);

private:
    void append(const QString &html);

    quint16 m_port;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QObject> m_root;
    QQuickItem *m_area = nullptr;
    QQuickItem *m_flick = nullptr;
    QTextDocument *m_document = nullptr;
    rtmp::NetConnection *m_connection = nullptr;
    rtmp::CallbackTarget *m_callbacks = nullptr;
};
