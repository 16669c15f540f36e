// An incoming public line to the screen: our rich text view against what a Qt developer would
// write instead, a ListView with one Text delegate per line (with StyledText and with RichText),
// showing the same lines with the same pictures as inline images at the same size, font and
// leading, in the same run. All hold 39 lines, already shown in a frame (untimed), when the 40th
// comes (a line with a status icon and three smileys), and all go through the public chat's
// rebuild at the 40th line: clear, then the 20 newest lines appended again. --screenshots=DIR
// writes what each shows, to compare.
#include "smileypictures.h"
#include "smileyvocabulary.h"
#include "testpictures.h"
#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace smiley;

namespace {

constexpr int kHeld = 39;
constexpr int kKept = 20;

QString line(int i) {
    static const QStringList faces = {u"smile"_qs, u"wink"_qs, u"cool"_qs,  u"heart"_qs,
                                      u"grin"_qs,  u"clap"_qs, u"tongue"_qs};
    return u":%1: <FONT COLOR='#000000'><B>@utente%2: </B>ciao a tutti :%3: come va "
           u"stasera? :%4: io bene :%5:</FONT>"_qs.arg(i % 2 ? u"UomoC"_qs : u"DonnaC"_qs)
               .arg(i)
               .arg(faces[i % 7], faces[(i + 2) % 7], faces[(i + 4) % 7]);
}

// The same line for a Text: every code becomes an inline image of the same picture.
QString peerLine(int i) {
    QString html = line(i);
    for (const QString &name : vocabulary()) {
        const QString code = codeOf(name);
        if (html.contains(code))
            html.replace(code, u"<img src=\"%1\" width=\"20\" height=\"20\">"_qs.arg(
                                   pictureUrl(name).toString()));
    }
    return html; // one delegate per line: no paragraph of its own
}

struct Ours {
    QQuickWindow window;
    zorvelSmiley *view = new zorvelSmiley(window.contentItem());
    int next = 0;

    Ours() {
        window.resize(490, 420);
        view->setHtml(true);
        view->setAutoScroll(true);
        TextFormat format;
        format.font = u"_sans"_qs;
        format.size = 18;
        format.color = QColor(Qt::black);
        format.leading = 4;
        view->setDefaultTextFormat(format);
        view->setSize(490, 420);
        window.show();
    }
    void add() { view->append(zorvelSmiley::converStringToRich(line(next++))); }
    // `count` lines on screen, as a user has them when the next one comes.
    void preset(int count) {
        refill(count);
        window.grabWindow();
    }
    void refill(int count) {
        view->clear();
        for (int i = 0; i < count; ++i)
            add();
    }
};

// The peer: what a Qt developer would write for a chat log, a ListView with one Text delegate per
// line, so that a new line lays out only itself. It scrolls to the newest line as ours does.
const char *const kPeerScene = R"(
import QtQuick
ListView {
    id: list
    width: 490; height: 420
    clip: true
    property int format: Text.StyledText
    model: ListModel { id: lines }
    delegate: Text {
        width: ListView.view.width
        text: line
        textFormat: list.format
        wrapMode: Text.Wrap
        font.family: "sans-serif"
        font.pixelSize: 18
        color: "black"
        // Ours' line pitch: the font's height and its 4 pixels of leading.
        lineHeightMode: Text.FixedHeight
        lineHeight: 28
    }
    function add(html) { lines.append({line: html}); positionViewAtEnd() }
    function reset() { lines.clear() }
}
)";

// Text.textFormat values (QQuickText's enum, which has StyledText beside Qt's formats).
constexpr int kRichText = 1;
constexpr int kStyledText = 4;

struct Peer {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    int next = 0;

    explicit Peer(int textFormat) {
        QQmlComponent component(&engine);
        component.setData(kPeerScene, QUrl::fromLocalFile(u"peer.qml"_qs));
        root.reset(component.create());
        if (!root) {
            std::fprintf(stderr, "peer: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        root->setProperty("format", textFormat);
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.resize(490, 420);
        window.show();
    }
    void add() { QMetaObject::invokeMethod(root.get(), "add", Q_ARG(QVariant, peerLine(next++))); }
    void refill(int count) {
        QMetaObject::invokeMethod(root.get(), "reset");
        for (int i = 0; i < count; ++i)
            add();
    }
    void preset(int count) {
        refill(count);
        window.grabWindow();
    }
};

// Made in main, after the application object and destroyed before it.
std::unique_ptr<Ours> g_ours;
std::unique_ptr<Peer> g_styled; // Text.StyledText delegates
std::unique_ptr<Peer> g_rich;   // Text.RichText delegates

struct Styled {};
struct Rich {};

template <typename View> auto &fixture() {
    if constexpr (std::is_same_v<View, Ours>)
        return *g_ours;
    else if constexpr (std::is_same_v<View, Styled>)
        return *g_styled;
    else
        return *g_rich;
}

template <typename View> void appendLine(benchmark::State &state, bool frame) {
    auto &v = fixture<View>();
    v.preset(kHeld);
    for (auto _ : state) {
        v.add();
        if (frame)
            benchmark::DoNotOptimize(v.window.grabWindow());
        state.PauseTiming();
        v.preset(kHeld);
        state.ResumeTiming();
    }
}

template <typename View> void rebuild(benchmark::State &state, bool frame) {
    auto &v = fixture<View>();
    for (auto _ : state) {
        state.PauseTiming();
        v.preset(kHeld);
        state.ResumeTiming();
        v.refill(kKept);
        if (frame)
            benchmark::DoNotOptimize(v.window.grabWindow());
    }
    state.counters["per_line_us"] =
        benchmark::Counter(double(state.iterations()) * kKept,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#define SMILEY_BENCH(what, fn, frame, iterations)                                                  \
    void BM_##what##_Ours(benchmark::State &s) {                                                   \
        fn<Ours>(s, frame);                                                                        \
    }                                                                                              \
    void BM_##what##_Styled(benchmark::State &s) {                                                 \
        fn<Styled>(s, frame);                                                                      \
    }                                                                                              \
    void BM_##what##_Rich(benchmark::State &s) {                                                   \
        fn<Rich>(s, frame);                                                                        \
    }                                                                                              \
    BENCHMARK(BM_##what##_Ours)->Unit(benchmark::kMicrosecond)->Iterations(iterations);            \
    BENCHMARK(BM_##what##_Styled)->Unit(benchmark::kMicrosecond)->Iterations(iterations);          \
    BENCHMARK(BM_##what##_Rich)->Unit(benchmark::kMicrosecond)->Iterations(iterations);

SMILEY_BENCH(Append, appendLine, false, 100)
SMILEY_BENCH(AppendFrame, appendLine, true, 60)
SMILEY_BENCH(Rebuild, rebuild, false, 20)
SMILEY_BENCH(RebuildFrame, rebuild, true, 15)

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

// The 40th line on 39, as the append benchmarks leave each view, for a look at equal output.
void screenshots(const QString &dir) {
    g_ours->preset(kHeld);
    g_ours->add();
    g_ours->window.grabWindow().save(dir + u"/smiley-ours.png"_qs);
    g_styled->preset(kHeld);
    g_styled->add();
    g_styled->window.grabWindow().save(dir + u"/smiley-listview-styled.png"_qs);
    g_rich->preset(kHeld);
    g_rich->add();
    g_rich->window.grabWindow().save(dir + u"/smiley-listview-rich.png"_qs);
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
#ifndef SMILEY_BENCH_LIBRARY
    TestPictures drawn(QSize(64, 64));
#endif
    // --screenshots=DIR writes what each view shows and runs no benchmark.
    QString shots;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--screenshots="_qs))
            shots = arg.mid(14);
        else
            args.push_back(argv[i]);
    }
    // Interleaved repetitions, so that a busy spell of the machine hits every side alike.
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    g_ours = std::make_unique<Ours>();
    g_styled = std::make_unique<Peer>(kStyledText);
    g_rich = std::make_unique<Peer>(kRichText);
    if (!shots.isEmpty()) {
        screenshots(shots);
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("\nper line in us: median (spread: interquartile range / median); ratio peer / "
                    "ours of the medians [range over the middle half] (above 1: ours faster)\n");
        for (const char *what : {"Append", "AppendFrame", "Rebuild", "RebuildFrame"}) {
            const std::string base = std::string("BM_") + what;
            const double per = std::string(what).rfind("Rebuild", 0) == 0 ? kKept : 1;
            const std::vector<double> &ours = reporter.times[base + "_Ours"];
            if (ours.empty())
                continue;
            const double o1 = quantile(ours, 0.25), om = quantile(ours, 0.5),
                         o3 = quantile(ours, 0.75);
            std::printf("  %-13s ours %7.1f (%4.1f%%)", what, om / per, 100 * (o3 - o1) / om);
            for (const char *peer : {"Styled", "Rich"}) {
                const std::vector<double> &theirs = reporter.times[base + "_" + peer];
                if (theirs.empty())
                    continue;
                const double t1 = quantile(theirs, 0.25), tm = quantile(theirs, 0.5),
                             t3 = quantile(theirs, 0.75);
                std::printf("  ListView %s %7.1f (%4.1f%%) ratio %.2f [%.2f-%.2f]", peer, tm / per,
                            100 * (t3 - t1) / tm, tm / om, t1 / o3, t3 / o1);
            }
            std::printf("\n");
        }
    }
    std::fflush(stdout);
    g_ours.reset();
    g_styled.reset();
    g_rich.reset();
    benchmark::Shutdown();
    return 0;
}
