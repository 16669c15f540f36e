// AMF0 throughput: our encoder and decoder against librtmp's AMF code on the same messages.
#include "amf0.h"
#include "amfworkload.h"
#include "librtmpamf.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace rtmp;

namespace {

const AmfWorkload &workload(const benchmark::State &state) {
    return amfWorkloads().at(size_t(state.range(0)));
}

LibrtmpAmf &peer(const AmfWorkload &w) {
    static std::map<const AmfWorkload *, std::unique_ptr<LibrtmpAmf>> peers;
    std::unique_ptr<LibrtmpAmf> &p = peers[&w];
    if (!p)
        p = std::make_unique<LibrtmpAmf>(w.bytes, w.named);
    return *p;
}

void finish(benchmark::State &state, const AmfWorkload &w) {
    state.SetBytesProcessed(int64_t(state.iterations()) * w.bytes.size());
    state.SetLabel(w.name.toStdString());
}

void ourEncode(benchmark::State &state) {
    const AmfWorkload &w = workload(state);
    for (auto _ : state) {
        Amf0Encoder encoder;
        for (qsizetype i = 0; i < w.values.size(); ++i) {
            if (w.named)
                encoder.writeUtf8(w.names[size_t(i)]);
            encoder.write(w.values.at(i));
        }
        const QByteArray bytes = encoder.take();
        benchmark::DoNotOptimize(bytes.constData());
    }
    finish(state, w);
}

void ourDecode(benchmark::State &state) {
    const AmfWorkload &w = workload(state);
    for (auto _ : state) {
        // Into a list of values, as librtmp's AMF_Decode fills its property array.
        Amf0Decoder decoder(w.bytes);
        qsizetype count = 0;
        if (w.named) {
            AmfPropertyList entries;
            while (!decoder.atEnd()) {
                std::optional<AmfText> name = decoder.readUtf8();
                std::optional<AmfValue> value = decoder.read();
                if (!name || !value)
                    break;
                entries.append({std::move(*name), std::move(*value)});
            }
            count = entries.size();
        } else if (const std::optional<AmfValueList> values = decoder.readAll()) {
            count = values->size();
        }
        if (count != w.values.size()) {
            state.SkipWithError("our decoder failed");
            break;
        }
    }
    finish(state, w);
}

void librtmpEncode(benchmark::State &state) {
    const AmfWorkload &w = workload(state);
    LibrtmpAmf &p = peer(w);
    for (auto _ : state) {
        if (p.encode() != w.bytes.size()) {
            state.SkipWithError("librtmp encoder failed");
            break;
        }
    }
    finish(state, w);
}

void librtmpDecode(benchmark::State &state) {
    const AmfWorkload &w = workload(state);
    const LibrtmpAmf &p = peer(w);
    for (auto _ : state) {
        if (p.decode() != w.values.size()) {
            state.SkipWithError("librtmp decoder failed");
            break;
        }
    }
    finish(state, w);
}

// Remembers each benchmark's median throughput over its repetitions: the machine may be busy
// with other work, and the median is what a single disturbed run does not move.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.error_occurred ||
                run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            rates[run.run_name.str()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

} // namespace

BENCHMARK(ourEncode)->DenseRange(0, 2);
BENCHMARK(librtmpEncode)->DenseRange(0, 2);
BENCHMARK(ourDecode)->DenseRange(0, 2);
BENCHMARK(librtmpDecode)->DenseRange(0, 2);

int main(int argc, char **argv) {
    // Both sides must be doing the same work: librtmp's encoding of its own decoding has to be
    // our bytes.
    for (const AmfWorkload &w : amfWorkloads()) {
        LibrtmpAmf &p = peer(w);
        p.encode();
        if (p.encoded() != w.bytes) {
            std::fprintf(stderr, "librtmp does not reproduce the %s bytes\n", qPrintable(w.name));
            return 1;
        }
    }
    // Several short repetitions, interleaved with the other benchmarks' so that a busy spell of
    // the machine hits both sides alike, unless told otherwise; the ratio takes the medians.
    std::vector<char *> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=7";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1,
                {repetitions.data(), minTime.data(), aggregates.data(), interleave.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nAMF0 throughput, ours / librtmp (above 1 means ours is faster):\n");
    for (const char *op : {"Encode", "Decode"}) {
        for (size_t i = 0; i < amfWorkloads().size(); ++i) {
            const std::string suffix = std::string(op) + "/" + std::to_string(i);
            const double ours = reporter.rates["our" + suffix];
            const double theirs = reporter.rates["librtmp" + suffix];
            if (ours > 0 && theirs > 0)
                std::printf("  %-6s %-8s %6lld bytes  ours %8.1f MB/s  librtmp %8.1f MB/s  "
                            "ratio %.2f\n",
                            op, qPrintable(amfWorkloads()[i].name),
                            static_cast<long long>(amfWorkloads()[i].bytes.size()), ours / 1e6,
                            theirs / 1e6, ours / theirs);
        }
    }
    benchmark::Shutdown();
    return 0;
}
