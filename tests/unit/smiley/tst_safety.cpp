/*
 * Feeds the view chat lines whose markup names an outside picture, style sheet, script or frame,
 * and checks that showing them opens no connection, reads no file and leaves only text and known
 * pictures. hostileLines builds the lines around one target; Shown puts a view in a real window,
 * appends the converted lines and keeps the last frame drawn. The first two tests set up their
 * detector, a local server or a file watch, before the view, since an earlier load would go
 * unseen.
 */
#include "spriterenderer.h"
#include "testpictures.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <sys/inotify.h>
#include <unistd.h>

using namespace smiley;

namespace {

// Lines from the network that try to make the view fetch or read `target`.
QStringList hostileLines(const QString &target) {
    // One arg call fills every %1 in its string, so the same target can stand in several
    // attributes of a line.
    return {
        u"<img src=\"%1\">"_qs.arg(target),
        u"a<IMG SRC=%1 width=20 height=20>b"_qs.arg(target),
        u"<link rel=\"stylesheet\" href=\"%1\">"_qs.arg(target),
        u"<style>@import url(%1); p { background: url(%1) }</style>"_qs.arg(target),
        u"<font style=\"background-image:url(%1)\" color='#ff0000'>rosso</font>"_qs.arg(target),
        u"<table background=\"%1\"><tr><td background=\"%1\">x</td></tr></table>"_qs.arg(target),
        u"<body background=\"%1\"><script src=\"%1\">alert(1)</script></body>"_qs.arg(target),
        u"<a href=\"%1\"><img src=\"%1\"> link</a> :smile:"_qs.arg(target),
        u"<object data=\"%1\"></object><iframe src=\"%1\"></iframe><video src=\"%1\">"_qs.arg(
            target),
    };
}

struct Shown {
    QQuickWindow window;
    // This initialiser uses window, so window has to stay declared above view.
    zorvelSmiley *view = new zorvelSmiley(window.contentItem());

    Shown() {
        window.resize(490, 420);
        view->setHtml(true);
        view->setSize(490, 420);
        window.show();
    }
    void showLines(const QStringList &lines) {
        for (const QString &line : lines)
            view->append(zorvelSmiley::converStringToRich(line));
        // Lay out, draw and give any loader time to act.
        const QImage frame = window.grabWindow();
        QVERIFY(!frame.isNull());
        // Waiting runs the event loop, so a load that was only queued gets carried out, and a new
        // connection noticed, before the second frame is kept.
        QTest::qWait(300);
        lastFrame = window.grabWindow();
    }
    QImage lastFrame;
};

} // namespace

class tst_safety : public QObject {
    Q_OBJECT
private slots:
    void nothingReachesTheNetwork();
    void noFileIsRead();
    void onlyHarmlessTextRemains();
};

void tst_safety::nothingReachesTheNetwork() {
    TestPictures pictures;
    QTcpServer server;
    // Port 0 lets the system pick a free port, which the targets below then take from
    // serverPort().
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QSignalSpy connections(&server, &QTcpServer::newConnection);
    const QString base = u"http://127.0.0.1:%1/x.png"_qs.arg(server.serverPort());

    Shown shown;
    shown.showLines(hostileLines(base) +
                    hostileLines(u"//127.0.0.1:%1/y.css"_qs.arg(server.serverPort())));
    QCOMPARE(connections.size(), 0);
    QVERIFY(!server.hasPendingConnections());
    // And the document refuses such a resource when asked directly.
    QTextDocument *doc = shown.view->textfield()->document();
    QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl(base)).isValid());
    QCOMPARE(connections.size(), 0);
}

void tst_safety::noFileIsRead() {
    TestPictures pictures;
    QTemporaryDir dir;
    const QString file = dir.filePath(u"secret.png"_qs);
    QImage magenta(64, 64, QImage::Format_RGB32);
    // One flat, striking colour makes the file easy to recognise in the drawn frame.
    magenta.fill(QColor(255, 0, 255));
    QVERIFY(magenta.save(file));

    // The watch begins after the picture is saved, so the test's own writing is not counted. It is
    // non-blocking so that the read below returns at once when there is nothing to report.
    const int watch = inotify_init1(IN_NONBLOCK);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, QFile::encodeName(file).constData(), IN_OPEN | IN_ACCESS) >=
            0);

    Shown shown;
    shown.showLines(hostileLines(file) + hostileLines(QUrl::fromLocalFile(file).toString()));
    QTextDocument *doc = shown.view->textfield()->document();
    QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).isValid());
    QVERIFY(!doc->resource(QTextDocument::ImageResource, QUrl(file)).isValid());

    char buffer[4096];
    // A reported event would give a positive byte count; with none waiting, the read fails and
    // returns -1.
    const ssize_t events = read(watch, buffer, sizeof buffer);
    close(watch);
    QCOMPARE(events, ssize_t(-1)); // nothing opened or read the file
    for (int y = 0; y < shown.lastFrame.height(); ++y) {
        for (int x = 0; x < shown.lastFrame.width(); ++x)
            QVERIFY(shown.lastFrame.pixelColor(x, y) != QColor(255, 0, 255));
    }
}

void tst_safety::onlyHarmlessTextRemains() {
    TestPictures pictures;
    Shown shown;
    shown.showLines(hostileLines(u"http://127.0.0.1:9/z"_qs));
    const QString text = shown.view->textfield()->text();
    // A :smile: is among these lines, so this check also relies on the view using some other
    // character as its own placeholder.
    QVERIFY(!text.contains(QChar::ObjectReplacementCharacter)); // no image or object got in
    // The script's content is expected to remain as words to read, since only its tags are
    // dropped.
    QVERIFY(text.contains(u"alert(1)"_qs));
    QVERIFY(!text.contains(u"<img"_qs, Qt::CaseInsensitive));
    // A link keeps its target, and the picture after it is the only one of these lines.
    QCOMPARE(shown.view->sprites()->count(), 1);
    // Adding 1 steps over the space, so the link is looked up at the "l".
    const int link = text.indexOf(u" link"_qs) + 1;
    QCOMPARE(shown.view->textfield()->linkAt(link), u"http://127.0.0.1:9/z"_qs);
}

QTEST_MAIN(tst_safety)
#include "tst_safety.moc"
