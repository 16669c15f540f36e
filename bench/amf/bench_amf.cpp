// AMF0 throughput: our encoder and decoder against librtmp's AMF code on the same messages, in
// the same run. The peers are what a C or C++ client would use instead: Debian's shared librtmp
// as a user links it, and, when the build found Debian's source of it, the same code compiled with
// our compiler and flags and linked in, so that neither side wins by linkage. Both sides decode
// into a tree whose long strings point into the input, and free it again; both encode that tree
// into a buffer. librtmp must re-encode our bytes exactly, or the run fails. For the long HTML
// line, decoding also converts every string of the tree to a QString on both sides (librtmp's
// strings with QString::fromUtf8, as a Qt client using librtmp would): sharing a long string
// costs the same whatever its length, the conversion is what the user pays for a long line, and
// both sides do the same conversion of the same bytes, so only the decoders differ.
//
// Each benchmark is repeated many times, interleaved at random with all the others, so that a
// busy spell of the machine hits every side alike; the summary gives each side's median with its
// spread and the ratio of the medians with its range over the middle half of the repetitions.
#include "amf0.h"
#include "amfpeer.h"
#include "amfworkload.h"
#include "summary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace rtmp;

namespace {

struct Side {
    std::string name;
    // One peer per workload; empty for our side.
    std::vector<std::unique_ptr<AmfPeer>> peers;
};

std::vector<Side> &sides() {
    static std::vector<Side> all;
    return all;
}

void finish(benchmark::State &state, const AmfWorkload &w) {
    state.SetBytesProcessed(int64_t(state.iterations()) * w.bytes.size());
    state.SetLabel(w.name.toStdString());
}

void ourEncode(benchmark::State &state, const AmfWorkload &w) {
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

// Every string of the values as text, as the client converts a line before showing it.
qsizetype convertStrings(const AmfValue &value) {
    if (value.isString())
        return value.toString().size();
    qsizetype chars = 0;
    for (const AmfValue &item : value.items())
        chars += convertStrings(item);
    for (const AmfProperty &prop : value.properties())
        chars += convertStrings(prop.value);
    return chars;
}

// The characters that converting w's strings makes, which both sides must reach.
qsizetype expectedChars(const AmfWorkload &w) {
    qsizetype chars = 0;
    for (const AmfValue &value : w.values)
        chars += convertStrings(value);
    return chars;
}

void ourDecode(benchmark::State &state, const AmfWorkload &w) {
    const qsizetype chars = w.convert ? expectedChars(w) : 0;
    for (auto _ : state) {
        if (w.convert) {
            Amf0Decoder decoder(w.bytes);
            const std::optional<AmfValueList> values = decoder.readAll();
            qsizetype made = 0;
            if (values) {
                for (const AmfValue &value : *values)
                    made += convertStrings(value);
            }
            if (made != chars) {
                state.SkipWithError("our decoder failed");
                break;
            }
            continue;
        }
        // Into a list of values (or of named slots), as librtmp's AMF_Decode fills its array.
        Amf0Decoder decoder(w.bytes);
        qsizetype count = 0;
        if (w.named) {
            if (const std::optional<AmfPropertyList> pairs = decoder.readNamedAll())
                count = pairs->size();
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

// What decoding a message costs before any of its bytes is read: the decoder made and dropped
// (with its reference to the input), and a result list of the message's size made and freed.
// Not a comparison: these bound from below what our side of Decode can reach on short messages.
void floorDecoder(benchmark::State &state, const AmfWorkload &w) {
    for (auto _ : state) {
        Amf0Decoder decoder(w.bytes);
        benchmark::DoNotOptimize(&decoder);
    }
    finish(state, w);
}

void floorList(benchmark::State &state, const AmfWorkload &w) {
    for (auto _ : state) {
        AmfValueList list(w.values.size());
        benchmark::DoNotOptimize(list.constData());
    }
    finish(state, w);
}

void peerEncode(benchmark::State &state, const AmfWorkload &w, AmfPeer *peer) {
    for (auto _ : state) {
        if (peer->encode() != w.bytes.size()) {
            state.SkipWithError("librtmp encoder failed");
            break;
        }
    }
    finish(state, w);
}

void peerDecode(benchmark::State &state, const AmfWorkload &w, const AmfPeer *peer) {
    const qsizetype chars = w.convert ? expectedChars(w) : 0;
    for (auto _ : state) {
        if (w.convert) {
            if (peer->decodeConverted() != chars) {
                state.SkipWithError("librtmp decoder failed");
                break;
            }
            continue;
        }
        if (peer->decode() != w.values.size()) {
            state.SkipWithError("librtmp decoder failed");
            break;
        }
    }
    finish(state, w);
}

std::string benchName(const char *op, const AmfWorkload &w, const std::string &side) {
    return std::string(op) + "/" + w.name.toStdString() + "/" + side;
}

} // namespace

int main(int argc, char **argv) {
    sides().push_back({"ours", {}});
    sides().push_back({"librtmp", {}});
#ifdef ZORVEL_LIBRTMP_STATIC
    sides().push_back({"librtmp-built", {}});
#endif
    // Both sides must be doing the same work: librtmp's encoding of its own decoding has to be
    // our bytes.
    for (Side &side : sides()) {
        if (side.name == "ours")
            continue;
        for (const AmfWorkload &w : amfWorkloads()) {
            std::unique_ptr<AmfPeer> peer = side.name == "librtmp"
                                                ? makeLibrtmpShared(w.bytes, w.named)
#ifdef ZORVEL_LIBRTMP_STATIC
                                                : makeLibrtmpStatic(w.bytes, w.named);
#else
                                                : nullptr;
#endif
            peer->encode();
            if (peer->encoded() != w.bytes) {
                std::fprintf(stderr, "%s does not reproduce the %s bytes\n", side.name.c_str(),
                             qPrintable(w.name));
                return 1;
            }
            side.peers.push_back(std::move(peer));
        }
    }
#ifndef ZORVEL_LIBRTMP_STATIC
    std::printf("librtmp built from source: not in this build (scripts/fetch-librtmp-source, then "
                "configure again)\n");
#endif
    const std::vector<AmfWorkload> &workloads = amfWorkloads();
    for (size_t i = 0; i < workloads.size(); ++i) {
        const AmfWorkload &w = workloads[i];
        for (const Side &side : sides()) {
            if (side.name == "ours") {
                benchmark::RegisterBenchmark(benchName("Encode", w, side.name).c_str(), ourEncode,
                                             w);
                benchmark::RegisterBenchmark(benchName("Decode", w, side.name).c_str(), ourDecode,
                                             w);
            } else {
                AmfPeer *peer = side.peers[i].get();
                benchmark::RegisterBenchmark(benchName("Encode", w, side.name).c_str(), peerEncode,
                                             w, peer);
                benchmark::RegisterBenchmark(benchName("Decode", w, side.name).c_str(), peerDecode,
                                             w, peer);
            }
        }
    }
    for (const AmfWorkload &w : workloads) {
        if (w.bytes.size() > 1024)
            continue;
        benchmark::RegisterBenchmark(benchName("Floor", w, "decoder").c_str(), floorDecoder, w);
        benchmark::RegisterBenchmark(benchName("Floor", w, "list").c_str(), floorList, w);
    }
    benchsummary::RepetitionReporter reporter;
    benchsummary::run(argc, argv, 25, 0.04, &reporter);

    std::printf("\nAMF0 throughput in MB/s: median (spread: interquartile range / median); ratio "
                "ours / peer of the medians [range over the middle half] (above 1: ours faster)\n");
    for (const char *op : {"Encode", "Decode"}) {
        for (const AmfWorkload &w : workloads) {
            const std::vector<double> &ours = reporter.rates[benchName(op, w, "ours")];
            if (ours.empty())
                continue;
            const benchsummary::Quartiles o = benchsummary::quartiles(ours);
            std::printf("  %-6s %-8s %6lld bytes  ours %s", op, qPrintable(w.name),
                        static_cast<long long>(w.bytes.size()), benchsummary::rate(o).c_str());
            for (const Side &side : sides()) {
                if (side.name == "ours")
                    continue;
                const std::vector<double> &theirs = reporter.rates[benchName(op, w, side.name)];
                if (theirs.empty())
                    continue;
                const benchsummary::Quartiles t = benchsummary::quartiles(theirs);
                std::printf("  %s %s %s", side.name.c_str(), benchsummary::rate(t).c_str(),
                            benchsummary::ratio(o, t).c_str());
            }
            std::printf("\n");
        }
    }
    std::printf("\nAMF0 decoding in ns per message: median (spread)\n");
    for (const AmfWorkload &w : workloads) {
        std::printf("  %-8s", qPrintable(w.name));
        for (const Side &side : sides()) {
            const std::vector<double> &rates = reporter.rates[benchName("Decode", w, side.name)];
            if (rates.empty())
                continue;
            const benchsummary::Quartiles q = benchsummary::quartiles(rates);
            std::printf("  %s %9.1f (%4.1f%%)", side.name.c_str(),
                        1e9 * double(w.bytes.size()) / q.median, 100 * (q.high - q.low) / q.median);
        }
        std::printf("\n");
    }
    std::printf("\nFixed costs of our decoding of a short message, in ns: median (spread)\n");
    for (const AmfWorkload &w : workloads) {
        for (const char *part : {"decoder", "list"}) {
            const std::vector<double> &rates = reporter.rates[benchName("Floor", w, part)];
            if (rates.empty())
                continue;
            // ns per operation from bytes per second: the spread of the rate is the same.
            const benchsummary::Quartiles q = benchsummary::quartiles(rates);
            std::printf("  %-8s %-8s %6.1f (%4.1f%%)\n", qPrintable(w.name), part,
                        1e9 * double(w.bytes.size()) / q.median, 100 * (q.high - q.low) / q.median);
        }
    }
    benchmark::Shutdown();
    if (reporter.failed) {
        std::fprintf(stderr, "a benchmark failed\n");
        return 1;
    }
    return 0;
}
