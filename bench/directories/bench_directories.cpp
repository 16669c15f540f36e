// The user list of a full room: a 400-user "users" snapshot to the rows shown, and a search
// keystroke over it. Ours is the user list as the app has it, its controller and its design on
// a chat screen. The peer is what a skilled Qt developer would write for a list of a few hundred
// rows: a plain C++ QAbstractListModel (peerusermodel.h) that reads the same slots, makes each
// row's sort key and lower-case nick once, sorts with std::sort on those keys and resets the
// model once, under a ListView with the user list's own row delegate in a window of the same
// size. It is fair: it takes the snapshot in the form the chat connection delivers it, as ours
// does (no conversion for QML on its timed path), compares keys made once rather than strings
// built per comparison, and builds the same row texts made safe the same way. The plain
// variants time the logic alone (both lists lay their rows out when the next frame is made);
// the "Frame" variants also render the window, which is when the rows are shown.
#include "approot.h"
#include "chatmodule.h"
#include "chatscreens.h"
#include "clip_usr.h"
#include "directoriesmodule.h"
#include "peerusermodel.h"
#include "sfondochat.h"
#include "sharedobject.h"
#include "testplatform.h"
#include "vars.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_SmileyPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zorvel_DirectoriesPlugin)

namespace {

constexpr int kUsers = 400;

// A room of `users`: made-up nicks, sexes, cams and ages, in the server's slot order.
QList<rtmp::SharedObjectSlot> snapshot(int users = kUsers) {
    static const QStringList stems{"Luca", "giulia", "Marco",  "sara",  "Ale",
                                   "fede", "Paolo",  "chiara", "Dario", "vale"};
    static const QStringList kinds{"Uomo", "Donna", "Coppia"};
    QList<rtmp::SharedObjectSlot> data;
    for (int i = 0; i < users; ++i) {
        const QString status = kinds.at(i % 3) + QStringList{"", "C", "Y"}.at(i / 10 % 3);
        const QString nick =
            u"@"_qs + stems.at(i % 10) + QString::number(i * 7 % qMax(97, users / 4));
        data.append(
            {QString::number(1000 + i),
             rtmp::AmfValue::strictArray({1000 + i, nick, status, QString::number(18 + i % 50)})});
    }
    return data;
}

struct Ours {
    std::unique_ptr<TestPlatform> platform = makeTestPlatform();
    directoriesModule directories;
    chatModules modules;
    chatScreens screens{modules};
    std::unique_ptr<appRoot> root;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> design;
    clip_usr *list = nullptr;
    bool wide = false;

    Ours() {
        vars::room = u"Roma"_qs;
        modules.add(&directories);
        root = std::make_unique<appRoot>(*platform, screens);
        root->start(QSize(800, 480));
        auto *chat = new sfondochat(*root, modules, root.get());
        chat->shown();
        chat->panels().create_user_list();
        list = qobject_cast<clip_usr *>(chat->panel());
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        QQmlComponent component(&engine, QUrl(u"qrc:/qt/qml/Zorvel/Directories/ClipUsr.qml"_qs));
        design.reset(component.createWithInitialProperties(
            {{u"screen"_qs, QVariant::fromValue<QObject *>(list)}}));
        if (!design) {
            std::fprintf(stderr, "ours: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        qobject_cast<QQuickItem *>(design.get())->setParentItem(window.contentItem());
        window.resize(576, 480);
        window.show();
        // The search box shows from the first pull on, as it does for the peer's layout.
        list->usersList_onSync({});
        list->pickersrefresh();
    }
    void load(const QList<rtmp::SharedObjectSlot> &data) { list->usersList_onSync(data); }
    void type(const QString &text) { list->_search->edit(text); }
    void reset() { list->usersList_onSync({}); }
};

struct Peer {
    QQmlEngine engine;
    QQuickWindow window;
    peerUserModel model;
    std::unique_ptr<QObject> root;

    Peer() {
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        QQmlComponent component(&engine,
                                QUrl(u"qrc:/qt/qml/ZorvelDirectoriesPeer/qml/PeerList.qml"_qs));
        root.reset(component.createWithInitialProperties(
            {{u"userModel"_qs, QVariant::fromValue<QObject *>(&model)}}));
        if (!root) {
            std::fprintf(stderr, "peer: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.resize(576, 480);
        window.show();
    }
    void load(const QList<rtmp::SharedObjectSlot> &data) {
        model.load(data, u"Roma"_qs);
        QMetaObject::invokeMethod(root.get(), "atBeginning");
    }
    void type(const QString &text) {
        QMetaObject::invokeMethod(root.get(), "typed", Q_ARG(QVariant, QVariant(text)));
        model.search(text);
    }
    void reset() { load({}); }
};

std::unique_ptr<Ours> g_ours;
std::unique_ptr<Peer> g_peer;

template <typename View> View &fixture() {
    if constexpr (std::is_same_v<View, Ours>)
        return *g_ours;
    else
        return *g_peer;
}

const QList<rtmp::SharedObjectSlot> &fullRoom() {
    static const QList<rtmp::SharedObjectSlot> data = snapshot();
    return data;
}

// Rooms that grow: 4,000 and 40,000 users.
const QList<rtmp::SharedObjectSlot> &bigRoom(int users) {
    static std::map<int, QList<rtmp::SharedObjectSlot>> rooms;
    auto it = rooms.find(users);
    if (it == rooms.end())
        it = rooms.emplace(users, snapshot(users)).first;
    return it->second;
}

// From an empty list (the loading state) to the 400 rows shown (or a bigger room's).
template <typename View> void load(benchmark::State &state, bool frame, int users = kUsers) {
    View &v = fixture<View>();
    const QList<rtmp::SharedObjectSlot> &room = users == kUsers ? fullRoom() : bigRoom(users);
    for (auto _ : state) {
        state.PauseTiming();
        v.reset();
        v.window.grabWindow();
        state.ResumeTiming();
        v.load(room);
        if (frame)
            benchmark::DoNotOptimize(v.window.grabWindow());
    }
}

// One more character typed in the search box over the 400 rows: "giu" to "giul".
template <typename View> void keystroke(benchmark::State &state, bool frame) {
    View &v = fixture<View>();
    v.load(fullRoom());
    for (auto _ : state) {
        state.PauseTiming();
        v.type(u"giu"_qs);
        v.window.grabWindow();
        state.ResumeTiming();
        v.type(u"giul"_qs);
        if (frame)
            benchmark::DoNotOptimize(v.window.grabWindow());
    }
}

#define DIRECTORIES_BENCH(what, fn, frame, iterations)                                             \
    void BM_##what##_Ours(benchmark::State &s) {                                                   \
        fn<Ours>(s, frame);                                                                        \
    }                                                                                              \
    void BM_##what##_Peer(benchmark::State &s) {                                                   \
        fn<Peer>(s, frame);                                                                        \
    }                                                                                              \
    BENCHMARK(BM_##what##_Ours)->Unit(benchmark::kMicrosecond)->Iterations(iterations);            \
    BENCHMARK(BM_##what##_Peer)->Unit(benchmark::kMicrosecond)->Iterations(iterations);

template <typename View> void load4k(benchmark::State &state, bool frame) {
    load<View>(state, frame, 4000);
}
template <typename View> void load40k(benchmark::State &state, bool frame) {
    load<View>(state, frame, 40000);
}

DIRECTORIES_BENCH(Snapshot, load, false, 40)
DIRECTORIES_BENCH(Snapshot4k, load4k, false, 10)
DIRECTORIES_BENCH(SnapshotFrame4k, load4k, true, 10)
DIRECTORIES_BENCH(Snapshot40k, load40k, false, 4)
DIRECTORIES_BENCH(SnapshotFrame40k, load40k, true, 4)
DIRECTORIES_BENCH(SnapshotFrame, load, true, 30)
DIRECTORIES_BENCH(Keystroke, keystroke, false, 60)
DIRECTORIES_BENCH(KeystrokeFrame, keystroke, true, 40)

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

// The full room as each shows it, and the search, for a look at equal output.
void screenshots(const QString &dir) {
    for (const auto &[name, show] : std::initializer_list<std::pair<const char *, void (*)(bool)>>{
             {"ours",
              [](bool search) {
                  g_ours->load(fullRoom());
                  if (search)
                      g_ours->type(u"giul"_qs);
              }},
             {"listview", [](bool search) {
                  g_peer->load(fullRoom());
                  if (search)
                      g_peer->type(u"giul"_qs);
              }}}) {
        for (bool search : {false, true}) {
            show(search);
            QQuickWindow &w = std::string(name) == "ours" ? g_ours->window : g_peer->window;
            w.grabWindow().save(dir +
                                u"/users-%1%2.png"_qs.arg(QString::fromLatin1(name),
                                                          search ? u"-search"_qs : QString()));
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        qputenv("QT_QUICK_CONTROLS_STYLE", "Material");
    QGuiApplication app(argc, argv);
    // --screenshots=DIR writes what each list shows and runs no benchmark.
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
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    g_ours = std::make_unique<Ours>();
    g_peer = std::make_unique<Peer>();
    if (!shots.isEmpty()) {
        screenshots(shots);
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\nin ms: median (spread: interquartile range / median); ratio peer / ours of "
                    "the medians [range over the middle half] (above 1: ours faster); a 60 Hz "
                    "frame is 16.7 ms; 'logic' leaves the layout to the next frame, 'shown' "
                    "includes that frame\n");
        for (const auto &[what, label] :
             std::initializer_list<std::pair<const char *, const char *>>{
                 {"Snapshot", "snapshot logic"},
                 {"SnapshotFrame", "snapshot shown"},
                 {"Keystroke", "keystroke logic"},
                 {"KeystrokeFrame", "keystroke shown"},
                 {"Snapshot4k", "4,000 logic"},
                 {"SnapshotFrame4k", "4,000 shown"},
                 {"Snapshot40k", "40,000 logic"},
                 {"SnapshotFrame40k", "40,000 shown"}}) {
            const std::string base = std::string("BM_") + what;
            const std::vector<double> &ours = reporter.times[base + "_Ours"];
            const std::vector<double> &theirs = reporter.times[base + "_Peer"];
            if (ours.empty() || theirs.empty())
                continue;
            const double o1 = quantile(ours, 0.25), om = quantile(ours, 0.5),
                         o3 = quantile(ours, 0.75);
            const double t1 = quantile(theirs, 0.25), tm = quantile(theirs, 0.5),
                         t3 = quantile(theirs, 0.75);
            std::printf("  %-16s ours %6.2f (%4.1f%%)  ListView+C++ model %6.2f (%4.1f%%)  ratio "
                        "%.2f [%.2f-%.2f]\n",
                        label, om / 1000, 100 * (o3 - o1) / om, tm / 1000, 100 * (t3 - t1) / tm,
                        tm / om, t1 / o3, t3 / o1);
        }
    }
    std::fflush(stdout);
    g_ours.reset();
    g_peer.reset();
    benchmark::Shutdown();
    return 0;
}
