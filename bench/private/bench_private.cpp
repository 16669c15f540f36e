// Private conversations with 500 open conversations of 21 lines each: opening the conversation
// list (sorting the conversations and showing their rows), refreshing it after a new line has come
// in, and opening a private window that replays 21 lines. The peer is what a skilled Qt developer
// would write instead: a plain QML ListView over a ListModel filled from JavaScript in one append,
// sorted in JavaScript by the same key. On a refresh it does only what the new line asks for, as
// ours does: it rewrites the one row that changed with set() and move()s it to its place in the
// order (found by a binary search over the keys it keeps beside the model), so the other rows
// and their delegates stay untouched. Its rows are drawn as ours are (icon, nick, summary,
// unread note as StyledText in the same font and colours, the divider, a MouseArea that opens
// the conversation and highlights the pressed row); for the window, one StyledText delegate per
// line, the smileys as inline images of the same pictures, filled in one append and scrolled to
// its end. Both sides draw a frame of an 800 by 480 window each time; ours draws the whole chat
// screen with the panel over it, the peer only its list, so the comparison leans its way. Each
// refresh follows a new line for a conversation other than the window's, routed on our side and
// noted for the peer's rows, untimed.
// --screenshots=DIR writes what each side shows.
#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "clip_msg.h"
#include "clip_pvt.h"
#include "fakephotoplatform.h"
#include "privatemodule.h"
#include "privaterouting.h"
#include "pvtlines.h"
#include "rowhtml.h"
#include "sfondochat.h"
#include "smileypictures.h"
#include "smileyvocabulary.h"
#include "testplatform.h"
#include "vars.h"

#include <QApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_PrivatePlugin)

namespace {

constexpr int kConversations = 500;
constexpr int kLines = 21;

QString nickOf(int i) {
    return QStringLiteral("@utente%1").arg(i);
}

QString lineOf(int conversation, int i) {
    static const QStringList faces = {u"smile"_qs, u"wink"_qs, u"cool"_qs, u"heart"_qs, u"grin"_qs};
    return u"ciao :%1: come va stasera? io bene :%2: riga %3"_qs
        .arg(faces[(conversation + i) % 5], faces[(conversation + i + 2) % 5])
        .arg(i);
}

// The same HTML for a Text: every code an inline image of the same picture at 20 pixels.
QString withImages(QString html) {
    for (const QString &name : smiley::vocabulary()) {
        const QString code = smiley::codeOf(name);
        if (html.contains(code))
            html.replace(code, u"<img src=\"%1\" width=\"20\" height=\"20\">"_qs.arg(
                                   smiley::pictureUrl(name).toString()));
    }
    return html;
}

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ours: the chat screen's design with private conversations installed, no connection.
struct Ours {
    std::unique_ptr<TestPlatform> platform = makeTestPlatform();
    FakePhotoPlatform photos;
    privateModule module{photos};
    chatModules modules;
    std::unique_ptr<chatScreens> screens;
    std::unique_ptr<appRoot> root;
    sfondochat *chat = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> design;

    Ours() {
        vars::nick = u"@me"_qs;
        vars::stato = u"Uomo"_qs;
        modules.add(&module);
        screens = std::make_unique<chatScreens>(modules);
        root = std::make_unique<appRoot>(*platform, *screens);
        chat = new sfondochat(*root, modules, root.get());
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Zorvel/Chat/Sfondochat.qml"_qs));
        design.reset(
            component.createWithInitialProperties({{u"screen"_qs, QVariant::fromValue(chat)}}));
        if (!design) {
            std::fprintf(stderr, "ours: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        qobject_cast<QQuickItem *>(design.get())->setParentItem(window.contentItem());
        window.resize(800, 480);
        window.show();
        privateRouting &routing = dynamic_cast<privateRouting &>(chat->pvt());
        for (int c = 0; c < kConversations; ++c) {
            for (int i = 0; i < kLines; ++i)
                routing.WindowPvt({nickOf(c), lineOf(c, i), c % 2 ? u"Donna"_qs : u"UomoC"_qs});
            // Unread counts from 0 to 11 in a mix, so that the sort has work to do.
            const int unread = (c * 7) % 12;
            routing.conversations().setUnread(nickOf(c), unread);
        }
    }
    privateRouting &routing() const { return dynamic_cast<privateRouting &>(chat->pvt()); }
    ~Ours() {
        design.reset();
        root.reset();
    }
    clip_msg *list() const { return qobject_cast<clip_msg *>(chat->panels()._clip_msg()); }
    void openList() {
        chat->panels()._btn_msg->click();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    void closeList() {
        if (list())
            list()->removeList();
        settle();
    }
    void newLine(int conversation, int i) {
        routing().WindowPvt({nickOf(conversation), lineOf(conversation, i), u"UomoC"_qs});
    }
    void refresh() {
        list()->check_new();
        benchmark::DoNotOptimize(window.grabWindow());
    }
    void openWindow() {
        list()->createPvt(nickOf(kConversations / 2), u"Donna"_qs);
        benchmark::DoNotOptimize(window.grabWindow());
    }
    void closeWindow() {
        list()->delete_pvt();
        settle();
    }
};

const char *const kPeerScene = R"(
import QtQuick
Item {
    id: root
    width: 800; height: 480
    property var rows: []
    property var lines: []
    // The nicks in the model's order and their sort keys, kept beside the model, and the rows
    // changed since the last refresh.
    property var order: []
    property var keys: []
    property var changed: []
    function byNote(a, b) { return a.label3 < b.label3 ? 1 : a.label3 > b.label3 ? -1 : 0 }
    function openList() {
        rows.sort(byNote)
        listModel.append(rows)
        order = rows.map(r => r.label)
        keys = rows.map(r => r.label3)
        changed = []
        list.visible = true
    }
    // The first place whose key sorts after `key` (keys run from the highest down).
    function placeOf(key) {
        var low = 0, high = keys.length
        while (low < high) {
            var mid = (low + high) >> 1
            if (keys[mid] >= key) low = mid + 1
            else high = mid
        }
        return low
    }
    function refresh() {
        for (var c = 0; c < changed.length; ++c) {
            var row = changed[c]
            var from = order.indexOf(row.label)
            if (from < 0)
                continue
            listModel.set(from, {label2: row.label2, label3: row.label3})
            order.splice(from, 1)
            keys.splice(from, 1)
            var to = placeOf(row.label3)
            order.splice(to, 0, row.label)
            keys.splice(to, 0, row.label3)
            if (to !== from)
                listModel.move(from, to, 1)
        }
        changed = []
    }
    function newLine(nick, label2, label3) {
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i].label === nick) {
                rows[i].label2 = label2
                rows[i].label3 = label3
                changed.push(rows[i])
                return
            }
        }
    }
    function closeList() { list.visible = false; listModel.clear() }
    function openWindow() {
        lineModel.append(lines)
        output.visible = true
        output.positionViewAtEnd()
    }
    function closeWindow() { output.visible = false; lineModel.clear() }
    function pick(nick) {}
    ListModel { id: listModel }
    ListModel { id: lineModel }
    ListView {
        id: list
        x: 229; y: 5; width: 560; height: 410
        clip: true
        visible: false
        model: listModel
        delegate: Rectangle {
            width: ListView.view.width
            height: 66
            color: tap.pressed ? "#C5CAE9" : "transparent"
            Image { x: 9; y: 17; width: 32; height: 32; fillMode: Image.PreserveAspectFit
                    source: picture }
            Text { x: 50; y: 10; width: 200; elide: Text.ElideRight; text: label
                   textFormat: Text.StyledText; font.family: "DejaVu Sans"; font.pixelSize: 17
                   font.bold: true; color: "#212121" }
            Text { x: parent.width - 212; y: 12; width: 200; horizontalAlignment: Text.AlignRight
                   elide: Text.ElideLeft; text: label3; textFormat: Text.StyledText
                   font.family: "DejaVu Sans"; font.pixelSize: 14; font.bold: true
                   color: "#E53935" }
            Text { x: 50; y: 37; width: parent.width - 62; elide: Text.ElideRight; text: label2
                   textFormat: Text.StyledText; font.family: "DejaVu Sans"; font.pixelSize: 13
                   color: "#616161" }
            Rectangle { anchors.bottom: parent.bottom; x: 50; width: parent.width - 50
                        height: 1; color: "#E0E0E0" }
            MouseArea { id: tap; anchors.fill: parent; onClicked: root.pick(label) }
        }
    }
    ListView {
        id: output
        x: 305; y: 4; width: 495; height: 420
        clip: true
        visible: false
        model: lineModel
        delegate: Text {
            width: ListView.view.width
            text: line
            textFormat: Text.StyledText
            wrapMode: Text.Wrap
            font.family: "DejaVu Sans"
            font.pixelSize: 18
            lineHeightMode: Text.FixedHeight
            lineHeight: 28
        }
    }
}
)";

struct Peer {
    std::map<QString, int> unread;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    explicit Peer(const Ours &ours) {
        QQmlComponent component(&engine);
        component.setData(kPeerScene, QUrl::fromLocalFile(u"peer.qml"_qs));
        root.reset(component.create());
        if (!root) {
            std::fprintf(stderr, "peer: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.resize(800, 480);
        window.show();
        // The same rows and lines as ours shows, made safe the same way, prepared untimed.
        QVariantList rows;
        privateRouting &routing = dynamic_cast<privateRouting &>(ours.chat->pvt());
        for (const RowRecord &row : routing.listPvt())
            rows.append(QVariantMap{{u"label"_qs, safeRowHtml(row.label)},
                                    {u"picture"_qs, smiley::pictureUrl(row.image)},
                                    {u"label2"_qs, safeRowHtml(row.label2)},
                                    {u"label3"_qs, safeRowHtml(row.label3)}});
        // The history as the peer would keep it: lines ready to show, one model row each.
        QVariantList lines;
        for (const QString &line : routing.pvtHistory().lines(nickOf(kConversations / 2)))
            lines.append(QVariantMap{{u"line"_qs, withImages(line)}});
        for (int c = 0; c < kConversations; ++c)
            unread[nickOf(c)] = routing.getPvtCount(nickOf(c));
        root->setProperty("rows", rows);
        root->setProperty("lines", lines);
    }
    void call(const char *function) {
        QMetaObject::invokeMethod(root.get(), function);
        benchmark::DoNotOptimize(window.grabWindow());
    }
    void openList() { call("openList"); }
    void closeList() { QMetaObject::invokeMethod(root.get(), "closeList"); }
    // The same row texts as our routing makes for the line, made safe the same way.
    void newLine(int conversation, int i) {
        const QString nick = nickOf(conversation);
        const int count = ++unread[nick];
        QMetaObject::invokeMethod(
            root.get(), "newLine", Q_ARG(QVariant, nick),
            Q_ARG(QVariant, safeRowHtml(pvtLines::receivedLabel2(lineOf(conversation, i)))),
            Q_ARG(QVariant, safeRowHtml(pvtLines::unreadNote(count))));
    }
    void refresh() { call("refresh"); }
    void openWindow() { call("openWindow"); }
    void closeWindow() { QMetaObject::invokeMethod(root.get(), "closeWindow"); }
};

std::unique_ptr<Ours> g_ours;
std::unique_ptr<Peer> g_peer;

template <typename View> View &side() {
    if constexpr (std::is_same_v<View, Ours>)
        return *g_ours;
    else
        return *g_peer;
}

template <typename View> void openList(benchmark::State &state) {
    View &v = side<View>();
    for (auto _ : state) {
        v.openList();
        state.PauseTiming();
        v.closeList();
        state.ResumeTiming();
    }
}

// A conversation other than the window's: the window's replay stays the same 21 lines.
int conversationForLine(int n) {
    const int c = (n * 37) % kConversations;
    return c == kConversations / 2 ? c + 1 : c;
}

template <typename View> void refreshList(benchmark::State &state) {
    View &v = side<View>();
    static std::map<const void *, int> lines;
    v.openList();
    for (auto _ : state) {
        state.PauseTiming();
        const int n = lines[&v]++;
        v.newLine(conversationForLine(n), kLines + n);
        state.ResumeTiming();
        v.refresh();
    }
    v.closeList();
}

template <typename View> void openWindow(benchmark::State &state) {
    View &v = side<View>();
    v.openList();
    for (auto _ : state) {
        v.openWindow();
        state.PauseTiming();
        v.closeWindow();
        state.ResumeTiming();
    }
    v.closeList();
}

#define PRIVATE_BENCH(what, iterations)                                                            \
    void BM_##what##_Ours(benchmark::State &s) {                                                   \
        what<Ours>(s);                                                                             \
    }                                                                                              \
    void BM_##what##_Peer(benchmark::State &s) {                                                   \
        what<Peer>(s);                                                                             \
    }                                                                                              \
    BENCHMARK(BM_##what##_Ours)->Unit(benchmark::kMillisecond)->Iterations(iterations);            \
    BENCHMARK(BM_##what##_Peer)->Unit(benchmark::kMillisecond)->Iterations(iterations);

PRIVATE_BENCH(openList, 10)
PRIVATE_BENCH(refreshList, 10)
PRIVATE_BENCH(openWindow, 20)

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < v.size() ? v[i] + (v[i + 1] - v[i]) * (at - double(i)) : v[i];
}

// Keeps every repetition's time per iteration; prints only the aggregates.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> times;
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> aggregates;
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate)
                aggregates.push_back(run);
            else
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        }
        if (!aggregates.empty())
            ConsoleReporter::ReportRuns(aggregates);
    }
};

void screenshots(const QString &dir) {
    g_ours->openList();
    g_ours->window.grabWindow().save(dir + u"/private-list-ours.png"_qs);
    g_ours->openWindow();
    g_ours->window.grabWindow().save(dir + u"/private-window-ours.png"_qs);
    g_ours->closeWindow();
    g_ours->closeList();
    g_peer->openList();
    g_peer->window.grabWindow().save(dir + u"/private-list-peer.png"_qs);
    g_peer->closeList();
    g_peer->openWindow();
    g_peer->window.grabWindow().save(dir + u"/private-window-peer.png"_qs);
    g_peer->closeWindow();
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    QQuickStyle::setStyle(u"Material"_qs);
    QString shots;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--screenshots="_qs))
            shots = arg.mid(14);
        else
            args.push_back(argv[i]);
    }
    // Interleaved repetitions, so that a busy spell of the machine hits both sides alike.
    std::string repetitions = "--benchmark_repetitions=7";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    g_ours = std::make_unique<Ours>();
    g_peer = std::make_unique<Peer>(*g_ours);
    if (!shots.isEmpty()) {
        screenshots(shots);
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\nms per operation: median (spread: interquartile range / median); ratio "
                    "peer / ours of the medians [range over the middle half] (above 1: ours "
                    "faster)\n");
        for (const char *what : {"openList", "refreshList", "openWindow"}) {
            const std::string base = std::string("BM_") + what;
            const std::vector<double> &ours = reporter.times[base + "_Ours"];
            const std::vector<double> &theirs = reporter.times[base + "_Peer"];
            if (ours.empty() || theirs.empty())
                continue;
            const double o1 = quantile(ours, 0.25), om = quantile(ours, 0.5),
                         o3 = quantile(ours, 0.75);
            const double t1 = quantile(theirs, 0.25), tm = quantile(theirs, 0.5),
                         t3 = quantile(theirs, 0.75);
            std::printf("  %-12s ours %7.2f (%4.1f%%)  ListView %7.2f (%4.1f%%)  ratio %.2f "
                        "[%.2f-%.2f]\n",
                        what, om, 100 * (o3 - o1) / om, tm, 100 * (t3 - t1) / tm, tm / om, t1 / o3,
                        t3 / o1);
        }
    }
    std::fflush(stdout);
    g_peer.reset();
    g_ours.reset();
    benchmark::Shutdown();
    return 0;
}
