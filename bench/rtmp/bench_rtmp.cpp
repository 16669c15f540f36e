// Chunk stream throughput: our writer and reader against librtmp's RTMP_SendPacket and
// RTMP_ReadPacket on the same live-stream messages, at the default chunk size and at 4096.
#include "chunkreader.h"
#include "chunkwriter.h"
#include "librtmppeer.h"
#include "workload.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstdio>
#include <map>
#include <memory>

namespace {

const std::vector<WorkloadMessage> &workload() {
    static const std::vector<WorkloadMessage> messages = makeWorkload();
    return messages;
}

const std::vector<rtmp::RtmpMessage> &ourMessages() {
    static const std::vector<rtmp::RtmpMessage> messages = [] {
        std::vector<rtmp::RtmpMessage> out;
        for (const WorkloadMessage &m : workload()) {
            rtmp::RtmpMessage message;
            message.type = m.type;
            message.timestamp = m.timestamp;
            message.streamId = 1;
            message.chunkStreamId = m.chunkStream;
            message.payload = QByteArray(m.payload.data(), qsizetype(m.payload.size()));
            out.push_back(message);
        }
        return out;
    }();
    return messages;
}

// The chunk stream both readers parse: written by librtmp, so our reader is also checked
// against a foreign writer.
const std::string &chunkBytes(int chunkSize) {
    static std::map<int, std::string> bytes;
    auto it = bytes.find(chunkSize);
    if (it == bytes.end()) {
        LibrtmpPeer peer(chunkSize);
        it = bytes.emplace(chunkSize, peer.write(workload())).first;
    }
    return it->second;
}

void setThroughput(benchmark::State &state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payloadBytes(workload())));
}

void ourWrite(benchmark::State &state) {
    const quint32 chunkSize = quint32(state.range(0));
    // One output buffer, reserved once and emptied each pass, as the memory socket keeps
    // librtmp's: both sides copy every chunk into it and neither allocates per message.
    QByteArray output;
    output.reserve(8 << 20);
    for (auto _ : state) {
        rtmp::ChunkWriter writer;
        writer.setChunkSize(chunkSize);
        output.resize(0);
        for (const rtmp::RtmpMessage &m : ourMessages())
            writer.write(m, &output);
        benchmark::DoNotOptimize(output.constData());
    }
    setThroughput(state);
}

void librtmpWrite(benchmark::State &state) {
    LibrtmpPeer peer(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.write(workload()).data());
    setThroughput(state);
}

void ourRead(benchmark::State &state) {
    const int chunkSize = int(state.range(0));
    const std::string &bytes = chunkBytes(chunkSize);
    for (auto _ : state) {
        rtmp::ChunkReader reader;
        reader.setChunkSize(quint32(chunkSize));
        std::size_t count = 0;
        // Socket-sized pieces, as librtmp's 16 kB receive buffer takes them.
        for (std::size_t pos = 0; pos < bytes.size(); pos += 16384) {
            reader.append(QByteArrayView(
                bytes.data() + pos, qsizetype(std::min<std::size_t>(16384, bytes.size() - pos))));
            rtmp::RtmpMessage message;
            while (reader.next(&message) == rtmp::ChunkReader::Result::Message)
                ++count;
        }
        if (count != workload().size()) {
            state.SkipWithError("our reader lost messages");
            break;
        }
    }
    setThroughput(state);
}

void librtmpRead(benchmark::State &state) {
    LibrtmpPeer peer(int(state.range(0)));
    const std::string &bytes = chunkBytes(int(state.range(0)));
    for (auto _ : state) {
        std::size_t payload = 0;
        if (peer.read(bytes, &payload) != workload().size()) {
            state.SkipWithError("librtmp lost messages");
            break;
        }
    }
    setThroughput(state);
}

// The usual table, then one line per operation and chunk size with our throughput against
// librtmp's, once every run is done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        // The median of the repetitions stands for the benchmark; other machines' load comes
        // and goes while they run.
        for (const Run &run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.error_occurred || rate == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                m_rates[run.run_name.function_name + "/" + run.run_name.args] = rate->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nchunk stream throughput, ours / librtmp (above 1 means ours is faster):\n");
        for (const char *op : {"Write", "Read"}) {
            for (const char *size : {"128", "4096"}) {
                const std::string suffix = std::string(op) + "/" + size;
                const auto ours = m_rates.find("our" + suffix);
                const auto peer = m_rates.find("librtmp" + suffix);
                if (ours == m_rates.end() || peer == m_rates.end() || peer->second <= 0)
                    continue;
                std::printf("  %-5s chunk size %-4s  ours %8.1f MB/s  librtmp %8.1f MB/s  "
                            "ratio %.2f\n",
                            op, size, ours->second / 1e6, peer->second / 1e6,
                            ours->second / peer->second);
            }
        }
    }

private:
    std::map<std::string, double> m_rates;
};

} // namespace

BENCHMARK(ourWrite)->Arg(128)->Arg(4096)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(librtmpWrite)->Arg(128)->Arg(4096)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(ourRead)->Arg(128)->Arg(4096)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(librtmpRead)->Arg(128)->Arg(4096)->Repetitions(7)->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
    // Repetitions of ours and of librtmp's alternate, so a busy moment hits both alike.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
