// Arbitrary lines into the line conversion and into the rich text views (html and plain), with
// scrolling, hit tests, resizing, painting and frames on screen. Each input gets views of its own,
// cleared and destroyed at its end, so that every input is reproducible alone; leaks are checked.
#include "htmlsubset.h"
#include "richline.h"
#include "spriterenderer.h"
#include "testpictures.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <cstdint>
#include <cstdlib>

using namespace smiley;

namespace {

// The window the views are shown in, as the app shows them: it only frames them and holds
// nothing of an input once its views are gone.
QQuickWindow *screen() {
    // Never destroyed: the process ends with it (a window destroyed among the statics at exit
    // would go after parts of Qt it needs).
    static QQuickWindow *window = new QQuickWindow;
    return window;
}

// Everything one input works on, made afresh for it: no state is carried from input to input.
struct World {
    zorvelSmiley html{screen()->contentItem()};
    zorvelSmiley plain{screen()->contentItem()};
    QImage canvas{200, 120, QImage::Format_ARGB32_Premultiplied};

    World() {
        html.setHtml(true);
        html.setAutoScroll(true);
        html.setSize(200, 120);
        plain.setSize(200, 120);
        plain.setY(120);
    }
    // A frame on screen: the views lay out their visible lines and paint what changed.
    void frame() { (void)screen()->grabWindow(); }
};

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkView(const zorvelSmiley &view) {
    for (int index : view.sprites()->indexes())
        check(view.isSpriteAt(index), "a record without its placeholder");
    check(view.sprites()->layer().size() <= size_t(view.sprites()->count()), "layer too big");
}

} // namespace

// Leaks are checked after every input that allocated more than it freed. At exit, Qt's font
// machinery (fontconfig, FreeType, HarfBuzz, the glyph caches) still holds what it loaded for the
// whole run, from globals the leak checker does not count as roots: that last check would report
// only that, so it is the one left out.
extern "C" const char *__asan_default_options() {
    return "leak_check_at_exit=0";
}

// An input that needs a new fallback font makes Qt's fontconfig font database build patterns
// that fontconfig allocates and nothing frees (Qt 6.4). Only leaks allocated inside fontconfig
// itself are left out; our code never calls it.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    static int args = 1;
    static char *argv0[] = {(*argv)[0], nullptr};
    (void)argc;
    static QGuiApplication *app = new QGuiApplication(args, argv0); // lives as long as the window
    (void)app;
    static TestPictures pictures(QSize(24, 24));
    screen()->resize(200, 240);
    screen()->show();
    // Fonts and pictures load once, before the first input, so that what the font engines cache
    // is not taken for a leak of the first input that needs it.
    World warm;
    warm.html.append(
        converStringToRich(u"<b>x</b> <i>y</i> <u>z</u> :smile: <font size='30'>w</font>"_qs));
    warm.plain.append(u"plain"_qs, QList<Face>{{QVariant(u"smile"_qs), 1}});
    QPainter painter(&warm.canvas);
    warm.html.textfield()->paint(&painter);
    warm.html.sprites()->paint(&painter);
    warm.plain.textfield()->paint(&painter);
    warm.frame();
    return 0;
}

namespace {

void feedLine(World &w, const QByteArray &bytes) {
    const uint8_t *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t size = size_t(bytes.size());
    const QString line = QString::fromUtf8(bytes);

    const RichLine rich = converStringToRich(line);
    check(rich.mess.size() <= line.size(), "mess longer than the line");
    const qsizetype plain = htmlPlainText(line).size();
    check(rich.faces.size() <= plain / 3 + 1, "more faces than codes can fit");
    for (const Face &face : rich.faces)
        check(face.index && *face.index >= 0 && *face.index <= plain + 1, "face index outside");

    // Chat lines are a few hundred characters; longer inputs feed the conversion alone, which
    // keeps the view's layout from eating the fuzzing time.
    if (line.size() > 1024)
        return;
    w.html.append(rich);
    checkView(w.html);

    // The plain view gets the raw line with faces made from its bytes, some without an index.
    QList<Face> faces;
    for (size_t i = 0; i + 1 < size && faces.size() < 8; i += 7) {
        const int index = int(int8_t(data[i]));
        faces.append({QVariant(u"smile"_qs), index % 5 == 0 ? std::nullopt : std::optional(index)});
    }
    w.plain.append(line, faces, size > 0 && data[0] & 1);
    checkView(w.plain);

    if (size > 2) {
        TextRenderer *text = w.html.textfield();
        text->setScrollV(data[1] % (text->numLines() + 2));
        const int at = text->getCharIndexAtPoint(data[2] % 200, data[size - 1] % 120);
        check(at >= -1 && at < text->length() + 1, "hit outside the text");
        text->linkAt(at);
        checkView(w.html);
    }
    if (size > 3 && data[3] == '~') {
        // A new size wraps the lines again; the pictures must follow.
        const qreal width = 40 + data[size - 1] % 260;
        w.html.setSize(width, 120);
        w.plain.setSize(width, 120);
        checkView(w.html);
    }
    // Some lines get their frame as they come, as lines do on screen.
    if (size > 4 && data[4] & 1)
        w.frame();
}

} // namespace

// The input is one or more lines (split at newlines, as many as the public chat holds); each goes
// through the conversion and into both views, which then scroll, hit-test, resize and paint.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    World w;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> pieces = input.split('\n');
    int lines = 0;
    for (const QByteArray &piece : pieces) {
        if (++lines > 40)
            break;
        feedLine(w, piece);
    }
    w.frame();
    QPainter painter(&w.canvas);
    w.html.textfield()->paint(&painter);
    w.html.sprites()->paint(&painter);
    w.plain.textfield()->paint(&painter);
    painter.end();
    w.html.clear();
    w.plain.clear();
    w.frame();
    check(w.html.sprites()->count() == 0 && w.html.textfield()->length() == 0, "clear");
    // The app runs an event loop: deferred deletions and cache timers get their turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return 0;
}
