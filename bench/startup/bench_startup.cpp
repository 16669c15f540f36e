// Cold start to the first frame: the client showing its login screen against what a Qt developer
// would otherwise ship, a plain Qt Quick Controls login form with the same fields, built the same
// way (QML compiled ahead of time, Material style set in code). All are launched as fresh
// processes in turn, offscreen with the software renderer, interleaved so that a busy spell hits
// each alike. An empty window (the floor under both) and a returning user's start (no terms
// overlay) are measured too, to show where the time goes.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 21;
constexpr int kTimeoutMs = 30000;

struct Sample {
    double wallMs = 0; // launch to the "first-frame" line, as the bench sees it
    double selfMs = 0; // main() to the first frame, as the program measures it
};

struct Subject {
    const char *label;
    QString program;
    QStringList arguments;
    QProcessEnvironment env;
    std::vector<double> wall;
    std::vector<double> self;
};

bool launch(Subject &subject, Sample *out) {
    QProcess process;
    process.setProcessEnvironment(subject.env);
    QElapsedTimer wall;
    wall.start();
    process.start(subject.program, subject.arguments);
    if (!process.waitForStarted(kTimeoutMs))
        return false;
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(kTimeoutMs))
            break;
        output += process.readAllStandardOutput();
    }
    out->wallMs = wall.nsecsElapsed() / 1e6;
    process.waitForFinished(kTimeoutMs);
    const qsizetype at = output.indexOf("first-frame ");
    if (at < 0)
        return false;
    out->selfMs = output.mid(at + 12).split('\n').value(0).trimmed().toDouble();
    return true;
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double at = q * double(v.size() - 1);
    const size_t i = size_t(at);
    return i + 1 < v.size() ? v[i] + (v[i + 1] - v[i]) * (at - double(i)) : v[i];
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QProcessEnvironment environment(const QString &dataHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    env.insert("ZORVEL_EXIT_AFTER_FIRST_FRAME", "1");
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("XDG_RUNTIME_DIR", dataHome);
    return env;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir fresh;
    QTemporaryDir returning;
    // A returning user's store: the terms were ticked away on an earlier start.
    QDir(returning.path()).mkpath("zorvel");
    QFile ini(QDir(returning.path()).filePath("zorvel/zorvel.ini"));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[General]\nterm=true\n") < 0)
        return 1;
    ini.close();

    const QString client = QStringLiteral(ZORVEL_CLIENT);
    const QString peer = QStringLiteral(ZORVEL_PEER);
    QProcessEnvironment material = environment(fresh.path());
    material.insert("QT_QUICK_CONTROLS_STYLE", "Material");
    std::vector<Subject> subjects{
        {"Material login form", peer, {}, material, {}, {}},
        {"empty Qt Quick window", peer, {"--window"}, material, {}, {}},
        {"client, first start", client, {}, environment(fresh.path()), {}, {}},
        {"client, returning user", client, {}, environment(returning.path()), {}, {}},
    };
    Sample s;
    // One untimed launch each fills the page cache, so every timed run starts alike.
    for (Subject &subject : subjects) {
        if (!launch(subject, &s)) {
            std::fprintf(stderr, "bench_startup: could not launch %s\n",
                         qPrintable(subject.program));
            return 1;
        }
    }
    for (int i = 0; i < kRuns; ++i) {
        for (Subject &subject : subjects) {
            if (!launch(subject, &s))
                return 1;
            subject.wall.push_back(s.wallMs);
            subject.self.push_back(s.selfMs);
        }
    }
    std::printf("start-up to first frame, median of %d launches each (offscreen, software); "
                "spread: interquartile range / median\n",
                kRuns);
    const double base = median(subjects.front().wall);
    for (const Subject &subject : subjects) {
        const double w = median(subject.wall);
        std::printf("  %-26s %7.1f ms (%4.1f%%) (in process %5.1f ms)  x%.2f of the form\n",
                    subject.label, w,
                    100 * (quantile(subject.wall, 0.75) - quantile(subject.wall, 0.25)) / w,
                    median(subject.self), w / base);
    }
    // Above 1: the client starts faster than the form.
    const Subject &form = subjects[0], &first = subjects[2];
    std::printf("ratio Material login form / client first start: %.2f [%.2f-%.2f]\n",
                base / median(first.wall), quantile(form.wall, 0.25) / quantile(first.wall, 0.75),
                quantile(form.wall, 0.75) / quantile(first.wall, 0.25));
    return 0;
}
