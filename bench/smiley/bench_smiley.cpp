// An incoming public line to the screen: our rich text view against a QML Text showing the same
// lines as rich text with inline images, in the same run. Both hold 39 lines when the 40th comes
// (a line with a status icon and three smileys), and both go through the public chat's rebuild
// at the 40th line: clear, then the 20 newest lines appended again.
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
    return u"<p>"_qs + html + u"</p>"_qs;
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
    void preset(int count) { refill(count); }
    void refill(int count) {
        view->clear();
        for (int i = 0; i < count; ++i)
            add();
    }
};

const char *const kPeerScene = R"(
import QtQuick
Item {
    width: 490; height: 420
    clip: true
    property alias text: output.text
    Text {
        id: output
        width: parent.width
        anchors.bottom: parent.bottom
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font.pixelSize: 18
        lineHeightMode: Text.FixedHeight
    }
}
)";

struct Peer {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QString text;
    int next = 0;

    Peer() {
        QQmlComponent component(&engine);
        component.setData(kPeerScene, QUrl::fromLocalFile(u"peer.qml"_qs));
        root.reset(component.create());
        if (!root) {
            std::fprintf(stderr, "peer: %s\n", qPrintable(component.errorString()));
            std::exit(1);
        }
        qobject_cast<QQuickItem *>(root.get())->setParentItem(window.contentItem());
        window.resize(490, 420);
        window.show();
    }
    void add() {
        text += peerLine(next++);
        root->setProperty("text", text);
    }
    void refill(int count) {
        text.clear();
        root->setProperty("text", text);
        for (int i = 0; i < count; ++i)
            add();
    }
    // The untimed set-up: the same text in one go.
    void preset(int count) {
        text.clear();
        for (int k = 0; k < count; ++k)
            text += peerLine(next++);
        root->setProperty("text", text);
    }
};

// Made in main, after the application object and destroyed before it.
std::unique_ptr<Ours> g_ours;
std::unique_ptr<Peer> g_peer;

template <typename View> View &fixture() {
    if constexpr (std::is_same_v<View, Ours>)
        return *g_ours;
    else
        return *g_peer;
}

template <typename View> void appendLine(benchmark::State &state, bool frame) {
    View &v = fixture<View>();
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
    View &v = fixture<View>();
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

void BM_Append_Ours(benchmark::State &s) {
    appendLine<Ours>(s, false);
}
void BM_Append_Peer(benchmark::State &s) {
    appendLine<Peer>(s, false);
}
void BM_AppendFrame_Ours(benchmark::State &s) {
    appendLine<Ours>(s, true);
}
void BM_AppendFrame_Peer(benchmark::State &s) {
    appendLine<Peer>(s, true);
}
void BM_Rebuild_Ours(benchmark::State &s) {
    rebuild<Ours>(s, false);
}
void BM_Rebuild_Peer(benchmark::State &s) {
    rebuild<Peer>(s, false);
}
void BM_RebuildFrame_Ours(benchmark::State &s) {
    rebuild<Ours>(s, true);
}
void BM_RebuildFrame_Peer(benchmark::State &s) {
    rebuild<Peer>(s, true);
}

BENCHMARK(BM_Append_Ours)->Unit(benchmark::kMicrosecond)->Iterations(150);
BENCHMARK(BM_Append_Peer)->Unit(benchmark::kMicrosecond)->Iterations(150);
BENCHMARK(BM_AppendFrame_Ours)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_AppendFrame_Peer)->Unit(benchmark::kMicrosecond)->Iterations(100);
BENCHMARK(BM_Rebuild_Ours)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_Rebuild_Peer)->Unit(benchmark::kMicrosecond)->Iterations(40);
BENCHMARK(BM_RebuildFrame_Ours)->Unit(benchmark::kMicrosecond)->Iterations(30);
BENCHMARK(BM_RebuildFrame_Peer)->Unit(benchmark::kMicrosecond)->Iterations(30);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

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
    benchmark::Initialize(&argc, argv);
    g_ours = std::make_unique<Ours>();
    g_peer = std::make_unique<Peer>();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper line, peer (QML Text, rich text with inline images) / ours:\n");
    for (const char *what : {"Append", "AppendFrame", "Rebuild", "RebuildFrame"}) {
        const std::string base = std::string("BM_") + what;
        double o = 0, p = 0;
        for (const auto &[name, t] : reporter.times) {
            if (name.rfind(base + "_Ours", 0) == 0)
                o = t;
            if (name.rfind(base + "_Peer", 0) == 0)
                p = t;
        }
        if (o > 0 && p > 0)
            std::printf("  %-13s ratio %.2f (ours %.1f us, peer %.1f us)\n", what, p / o,
                        o / (std::string(what).rfind("Rebuild", 0) == 0 ? kKept : 1),
                        p / (std::string(what).rfind("Rebuild", 0) == 0 ? kKept : 1));
    }
    std::fflush(stdout);
    g_ours.reset();
    g_peer.reset();
    benchmark::Shutdown();
    return 0;
}
