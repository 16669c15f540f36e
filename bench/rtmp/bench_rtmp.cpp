// Chunk stream throughput: our writer and reader against librtmp's RTMP_SendPacket and
// RTMP_ReadPacket, Debian's shared librtmp linked as any C user links it, on the same minute of
// live-stream messages at the default chunk size and at 4096.
//
// Why it is fair:
// - Both sides get the same messages and the same chunk size, and both read the same bytes:
//   the stream librtmp wrote, which our reader must take apart into the very same payloads
//   before anything is measured (and librtmp must read what our writer wrote).
// - The same transport: librtmp's socket is a descriptor whose recv() and send() are answered
//   from memory, so it pays no system call. Its recv() copies each piece of just under 16 kB
//   into librtmp's fixed receive buffer; ours gets each 16 kB piece as RtmpSession does, copied
//   from the socket into a new QByteArray (an allocation librtmp does not pay) that is handed
//   to the reader. So each side copies every incoming byte once into its receive buffer and
//   once more into the message, and what it does in between is what is measured (librtmp's
//   zeroing of each new message body is part of what it does). librtmp sends no
//   acknowledgements here (RTMP_Init leaves its byte counter off until a connection), and
//   neither does our reader.
// - Writing, both append every chunk to one output buffer reserved once, outside the
//   measurement: librtmp's send() appends to the memory socket's, ours to its own.
// - Each pass starts from a fresh reader or writer on both sides; librtmp's packets, like our
//   messages, are built once before the measurement, as a sender has its bodies already. Every
//   buffer that lives across passes is allocated before the first one, so no benchmark leaves
//   the heap in a state that makes the next one slower or faster.
//
// Each benchmark is repeated many times, interleaved at random with all the others; the summary
// gives each side's median with its spread and the ratio of the medians with its range over the
// middle half of the repetitions.
#include "chunkreader.h"
#include "chunkwriter.h"
#include "librtmppeer.h"
#include "summary.h"
#include "workload.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int ChunkSizes[] = {128, 4096};
// What one read from a socket hands over: librtmp's receive buffer holds 16 kB.
constexpr std::size_t Piece = 16384;

struct Fixture {
    std::vector<WorkloadMessage> workload;
    std::vector<rtmp::RtmpMessage> messages; // the same, as our writer takes them
    std::size_t payloadBytes = 0;
    std::map<int, std::string> librtmpBytes; // by chunk size
    std::map<int, std::unique_ptr<LibrtmpPeer>> peers;
    QByteArray ourOutput;
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void setThroughput(benchmark::State &state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fixture().payloadBytes));
}

const QByteArray &ourWriteAll(quint32 chunkSize, QByteArray *output) {
    rtmp::ChunkWriter writer;
    writer.setChunkSize(chunkSize);
    output->resize(0);
    for (const rtmp::RtmpMessage &m : fixture().messages)
        writer.write(m, output);
    return *output;
}

// Reads a chunk stream the way RtmpSession does; returns the messages, or counts them when
// `out` is null.
std::size_t ourReadAll(const std::string &bytes, quint32 chunkSize,
                       std::vector<rtmp::RtmpMessage> *out) {
    rtmp::ChunkReader reader;
    reader.setChunkSize(chunkSize);
    std::size_t count = 0;
    rtmp::RtmpMessage message;
    for (std::size_t pos = 0; pos < bytes.size(); pos += Piece) {
        reader.append(
            QByteArray(bytes.data() + pos, qsizetype(std::min(Piece, bytes.size() - pos))));
        while (reader.next(&message) == rtmp::ChunkReader::Result::Message) {
            ++count;
            if (out)
                out->push_back(message);
        }
    }
    return reader.error().ok() ? count : 0;
}

void ourWrite(benchmark::State &state, int chunkSize) {
    for (auto _ : state)
        benchmark::DoNotOptimize(ourWriteAll(quint32(chunkSize), &fixture().ourOutput).constData());
    setThroughput(state);
}

void librtmpWrite(benchmark::State &state, int chunkSize) {
    LibrtmpPeer &peer = *fixture().peers.at(chunkSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.write(fixture().workload).data());
    setThroughput(state);
}

void ourRead(benchmark::State &state, int chunkSize) {
    const std::string &bytes = fixture().librtmpBytes.at(chunkSize);
    for (auto _ : state) {
        if (ourReadAll(bytes, quint32(chunkSize), nullptr) != fixture().workload.size()) {
            state.SkipWithError("our reader lost messages");
            break;
        }
    }
    setThroughput(state);
}

void librtmpRead(benchmark::State &state, int chunkSize) {
    LibrtmpPeer &peer = *fixture().peers.at(chunkSize);
    const std::string &bytes = fixture().librtmpBytes.at(chunkSize);
    for (auto _ : state) {
        std::size_t payload = 0;
        if (peer.read(bytes, &payload) != fixture().workload.size()) {
            state.SkipWithError("librtmp lost messages");
            break;
        }
    }
    setThroughput(state);
}

// Both sides must be doing the same work: our reader takes librtmp's stream apart into the
// workload's messages, and librtmp reads back all of our writer's.
bool sameWork(int chunkSize) {
    Fixture &f = fixture();
    std::vector<rtmp::RtmpMessage> got;
    ourReadAll(f.librtmpBytes.at(chunkSize), quint32(chunkSize), &got);
    if (got.size() != f.workload.size())
        return false;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const WorkloadMessage &m = f.workload[i];
        if (got[i].type != m.type || got[i].timestamp != m.timestamp ||
            got[i].payload != QByteArrayView(m.payload.data(), qsizetype(m.payload.size())))
            return false;
    }
    const QByteArray &ours = ourWriteAll(quint32(chunkSize), &f.ourOutput);
    std::size_t payload = 0;
    return f.peers.at(chunkSize)->read(ours.toStdString(), &payload) == f.workload.size() &&
           payload == f.payloadBytes;
}

} // namespace

int main(int argc, char **argv) {
    Fixture &f = fixture();
    f.workload = makeWorkload();
    f.payloadBytes = payloadBytes(f.workload);
    for (const WorkloadMessage &m : f.workload) {
        rtmp::RtmpMessage message;
        message.type = m.type;
        message.timestamp = m.timestamp;
        message.streamId = 1;
        message.chunkStreamId = m.chunkStream;
        message.payload = QByteArray(m.payload.data(), qsizetype(m.payload.size()));
        f.messages.push_back(message);
    }
    f.ourOutput.reserve(8 << 20);
    for (int size : ChunkSizes) {
        auto peer = std::make_unique<LibrtmpPeer>(size);
        f.librtmpBytes[size] = peer->write(f.workload);
        f.peers[size] = std::move(peer);
    }
    for (int size : ChunkSizes) {
        if (!sameWork(size)) {
            std::fprintf(stderr,
                         "the two sides do not read and write the same messages at "
                         "chunk size %d\n",
                         size);
            return 1;
        }
    }

    const auto name = [](const char *op, int size, const char *side) {
        return std::string(op) + "/" + std::to_string(size) + "/" + side;
    };
    for (int size : ChunkSizes) {
        benchmark::RegisterBenchmark(name("Write", size, "ours").c_str(), ourWrite, size);
        benchmark::RegisterBenchmark(name("Write", size, "librtmp").c_str(), librtmpWrite, size);
        benchmark::RegisterBenchmark(name("Read", size, "ours").c_str(), ourRead, size);
        benchmark::RegisterBenchmark(name("Read", size, "librtmp").c_str(), librtmpRead, size);
    }
    benchsummary::RepetitionReporter reporter;
    benchsummary::run(argc, argv, 60, 0.05, &reporter);

    std::printf("\nchunk stream throughput in MB/s: median (spread: interquartile range / median); "
                "ratio ours / librtmp of the medians [range over the middle half] (above 1: ours "
                "faster)\n");
    for (const char *op : {"Write", "Read"}) {
        for (int size : ChunkSizes) {
            const std::vector<double> &ours = reporter.rates[name(op, size, "ours")];
            const std::vector<double> &theirs = reporter.rates[name(op, size, "librtmp")];
            if (ours.empty() || theirs.empty())
                continue;
            const benchsummary::Quartiles o = benchsummary::quartiles(ours);
            const benchsummary::Quartiles t = benchsummary::quartiles(theirs);
            std::printf("  %-5s chunk size %-4d  ours %s  librtmp %s  %s\n", op, size,
                        benchsummary::rate(o).c_str(), benchsummary::rate(t).c_str(),
                        benchsummary::ratio(o, t).c_str());
        }
    }
    benchmark::Shutdown();
    if (reporter.failed) {
        std::fprintf(stderr, "a benchmark failed\n");
        return 1;
    }
    return 0;
}
