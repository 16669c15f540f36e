#include "textareapeer.h"

#include "callbacktarget.h"
#include "flooder.h"
#include "netconnection.h"
#include "smileypictures.h"
#include "smileyvocabulary.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
constexpr int kKeptLines = 40;

// start() looks the items up by these objectName values, so a name changed here must change there
// too.
const char *const kDesign = R"(
import QtQuick
import QtQuick.Controls
Item {
    width: 490
    height: 420
    Flickable {
        objectName: "flick"
        anchors.fill: parent
        clip: true
        contentWidth: width
        TextArea.flickable: TextArea {
            objectName: "area"
            readOnly: true
            textFormat: TextEdit.RichText
            wrapMode: TextEdit.Wrap
            font.family: "DejaVu Sans"
            font.pixelSize: 18
            color: "#000000"
            background: null
        }
    }
}
)";
} // namespace

textAreaPeer::textAreaPeer(quint16 port, QObject *parent)
    : QObject(parent)
    , m_port(port) {}

textAreaPeer::~textAreaPeer() {
    if (m_connection) {
        // The connection goes first, because a message handled after m_root is gone would reach
        // append() with dangling pointers. Cutting its signals to this object keeps close() from
        // reporting back here.
        m_connection->disconnect(this);
        m_connection->close();
    }
    m_root.reset();
    m_window.reset();
}

QString textAreaPeer::html(const QString &nick, const QString &line, const QString &status) {
    QString out = QStringLiteral(":") + status + QStringLiteral(": <FONT COLOR='#000000'><B>") +
                  nick + QStringLiteral(": </B>") + line + QStringLiteral("</FONT>");
    // The codes are replaced in the assembled line, so the status in front of the nick becomes an
    // icon in the same pass as the smileys in the text.
    for (const QString &name : smiley::vocabulary()) {
        const QString code = smiley::codeOf(name);
        if (out.contains(code))
            out.replace(code, QStringLiteral("<img src=\"%1\" width=\"20\" height=\"20\">")
                                  .arg(smiley::pictureUrl(name).toString()));
    }
    return out;
}

void textAreaPeer::start() {
    QQmlComponent component(&m_engine);
    component.setData(kDesign, QUrl(QStringLiteral("qrc:/bench/TextAreaPeer.qml")));
    m_root.reset(component.create());
    auto *item = qobject_cast<QQuickItem *>(m_root.get());
    if (!item) {
        qWarning() << component.errorString();
        emit ready(false);
        return;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(490, 420);
    item->setParentItem(m_window->contentItem());
    m_flick = item->findChild<QQuickItem *>(QStringLiteral("flick"));
    m_area = item->findChild<QQuickItem *>(QStringLiteral("area"));
    auto *document =
        m_area ? m_area->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    m_document = document ? document->textDocument() : nullptr;
    if (!m_document || !m_flick) {
        emit ready(false);
        return;
    }
    // A read-only log keeps no undo history: with it, every line removed at the top would stay
    // in memory.
    m_document->setUndoRedoEnabled(false);
    m_window->show();

    m_callbacks = new rtmp::CallbackTarget(this);
    m_callbacks->setHandler(QStringLiteral("receive_message"),
                            {rtmp::CallbackTarget::ArgKind::TextArray},
                            [this](const rtmp::CallArgs &args) {
                                const QStringList message = args.texts(0);
                                if (message.size() < 3)
                                    return;
                                append(html(message[0], message[1], message[2]));
                            });
    m_connection = new rtmp::NetConnection(this);
    m_connection->setClient(m_callbacks);
    connect(
        m_connection, &rtmp::NetConnection::netStatus, this,
        [this](const QString &code) {
            emit ready(code == QLatin1String("NetConnection.Connect.Success"));
        },
        Qt::SingleShotConnection);
    m_connection->connect(
        QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/I_3_Zorvel_").arg(m_port),
        {"@BenchPeer", "DonnaC", "25", "", "guestAndroid", "android:4", "", "", "bench-peer"});
}

QString textAreaPeer::visibleText() const {
    const qreal top = m_flick->property("contentY").toReal();
    int from = 0;
    int to = 0;
    QMetaObject::invokeMethod(m_area, "positionAt", Q_RETURN_ARG(int, from), Q_ARG(qreal, 0),
                              Q_ARG(qreal, top));
    QMetaObject::invokeMethod(m_area, "positionAt", Q_RETURN_ARG(int, to),
                              Q_ARG(qreal, m_area->width()),
                              Q_ARG(qreal, top + m_flick->height() - 1));
    QTextCursor cursor(m_document);
    cursor.setPosition(std::max(0, from));
    cursor.setPosition(std::max(from, to), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

void textAreaPeer::append(const QString &line) {
    QMetaObject::invokeMethod(m_area, "append", Q_ARG(QString, line));
    // The limit counts text blocks. With 41 of them, block 1 is the first to keep, and the
    // selection from the start to its position takes block 0 with its separator, leaving 40.
    if (m_document->blockCount() > kKeptLines) {
        QTextCursor cursor(m_document);
        cursor.movePosition(QTextCursor::Start);
        const QTextBlock keepFrom =
            m_document->findBlockByNumber(m_document->blockCount() - kKeptLines);
        cursor.setPosition(keepFrom.position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Follow the newest line, as the chat output does.
    const qreal contentHeight = m_flick->property("contentHeight").toReal();
    // The height is read after the trimming. Contents 1000 high in a view of 420 scroll to 580,
    // and contents shorter than the view stay at 0.
    m_flick->setProperty("contentY", qMax<qreal>(0, contentHeight - m_flick->height()));
}
