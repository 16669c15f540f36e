#include "streamplayer.h"

#include "audiodecoder.h"
#include "audiooutput.h"
#include "clock.h"
#include "flvmedia.h"
#include "netstream.h"
#include "systemclock.h"
#include "videodecoder.h"

#include <QMetaMethod>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace media {
namespace {

// Tags that may wait for a decoder: a burst of a few seconds of video, and of audio in frames
// of 20 ms and more.
constexpr int maxQueuedVideo = 64;
constexpr int maxQueuedAudio = 256;
// What the buffer holds at most, past which the oldest goes: a peer that sends faster than it
// plays costs no more memory than this.
constexpr int maxBufferedPictures = 64;
// And no more pixels than this, buffered or kept for reuse: 64 pictures at the largest size a
// peer may send would be close to a gigabyte, which a phone does not have. A cam's pictures
// never come near it (a second of 640x480 at 30 a second is 37 MB).
constexpr qsizetype maxPictureBytes = 64 * 1024 * 1024;
constexpr int maxBufferedSoundMs = 4000;
// The playing's own beat, at the latest: the output is topped up and pictures are shown on it;
// in between the timer wakes only when a picture is due.
constexpr int tickMs = 100;
// What the output is kept holding (it holds a quarter of a second at most): more than a beat.
constexpr int soundLeadMs = 200;
// Below this much sound left, with nothing more decoded, the buffer has run dry.
constexpr int dryMs = 30;
// Decoded pictures kept for the decoder to write over once nobody shows them any more.
constexpr int pictureRecycling = maxBufferedPictures + 8;
// Pictures up to this size (a cam's largest mode) are decoded on the event thread.
constexpr qint64 inlinePixels = 320 * 240;
// Small pictures in a row, after a large one, before they are decoded there again: two seconds
// of a cam.
constexpr int smallRunToInline = 20;

struct SoundChunk {
    qint64 timestamp;
    QByteArray samples;
    qsizetype offset = 0; // frames already taken
    int rate;
    int channels;
    qsizetype frames() const { return samples.size() / (2 * channels) - offset; }
};

struct Picture {
    qint64 timestamp;
    QImage image;
};

} // namespace

// What the decoders hand to the main thread, which takes it on its own beat: no wake-up per
// result.
struct StreamPlayer::Shared {
    std::mutex lock;
    std::deque<SoundChunk> sound;
    qint64 soundFrames = 0;
    int soundRate = 0;
    std::deque<Picture> pictures;
    // Sound buffers played out, for the decoder to fill again.
    std::vector<QByteArray> spareSound;
    QStringList failures;
    QList<AudioBuffer> taps;
    std::atomic<bool> tapSound{false};
    std::atomic<bool> tapPictures{false};
    std::atomic<int> pooled{0};
};

// A decoder's thread with a plain queue of tags: the thread wakes once for whatever has come
// meanwhile and decodes it all in one go.
//
// While the pictures are small (a cam's), a batch is decoded at once on the thread that hands it
// over instead: it costs less than a millisecond, where handing it to another core costs a wake-up
// and the decoder's state fetched into a cold cache every time (together a third more than the
// decoding itself). Larger pictures go to the thread, so that the event loop is not held up.
class StreamPlayer::Worker {
public:
    explicit Worker(std::function<void(const HeldTag &)> decode)
        : m_decode(std::move(decode))
        , m_thread([this] { run(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    // Hands over a batch of tags with at most one wake-up, while fewer than maxSound sound
    // tags and maxVideo video tags wait; gives how many sound and video tags it refused.
    std::pair<int, int> post(const QList<HeldTag> &tags, int maxSound, int maxVideo) {
        bool wake = false;
        int taken = 0;
        int refusedSound = 0;
        int refusedVideo = 0;
        qsizetype first = 0;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            // Only once the thread has done what it had, so that the order stays; a large picture
            // in the batch sends the rest of it to the thread.
            if (m_inline.load() && m_pending.load() == 0) {
                guard.unlock();
                while (first < tags.size() && m_inline.load())
                    m_decode(tags.at(first++));
                if (first == tags.size())
                    return {0, 0};
                guard.lock();
            }
            for (; first < tags.size(); ++first) {
                const HeldTag &tag = tags.at(first);
                int &count = tag.video ? m_video : m_sound;
                if (count >= (tag.video ? maxVideo : maxSound)) {
                    ++(tag.video ? refusedVideo : refusedSound);
                    continue;
                }
                m_queue.push_back(tag);
                ++count;
                ++taken;
            }
            m_pending += taken;
            wake = m_idle && taken > 0;
            if (wake)
                m_idle = false;
        }
        if (wake)
            m_wake.notify_one();
        return {refusedSound, refusedVideo};
    }
    int pending() const { return m_pending.load(); }
    // Whether batches are decoded where they are handed over; set by the decoding itself.
    void setInline(bool decodeInline) { m_inline = decodeInline; }
    bool decodesInline() const { return m_inline.load(); }
    void waitIdle() {
        std::unique_lock<std::mutex> guard(m_lock);
        m_done.wait(guard, [this] { return m_pending.load() == 0; });
    }

private:
    void run() {
        std::vector<HeldTag> batch;
        std::unique_lock<std::mutex> guard(m_lock);
        for (;;) {
            m_idle = m_queue.empty();
            m_wake.wait(guard, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            batch.assign(std::make_move_iterator(m_queue.begin()),
                         std::make_move_iterator(m_queue.end()));
            m_queue.clear();
            guard.unlock();
            for (const HeldTag &tag : batch) {
                m_decode(tag);
                --m_pending;
            }
            guard.lock();
            for (const HeldTag &tag : batch)
                --(tag.video ? m_video : m_sound);
            batch.clear();
            // Costs no system call when nobody waits.
            if (m_queue.empty())
                m_done.notify_all();
        }
    }

    std::function<void(const HeldTag &)> m_decode;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<HeldTag> m_queue;
    std::atomic<int> m_pending{0};
    std::atomic<bool> m_inline{true};
    int m_sound = 0;
    int m_video = 0;
    bool m_idle = true;
    bool m_stop = false;
    std::thread m_thread;
};

StreamPlayer::StreamPlayer(Clock *clock, QObject *parent, const MediaLimits &limits)
    : VideoFrameSource(parent)
    , m_clock(clock ? clock : SystemClock::shared())
    , m_output(std::make_unique<AudioOutput>())
    , m_shared(std::make_shared<Shared>()) {
    m_timer = m_clock->createTimer(this);
    connect(m_timer, &Timer::timeout, this, &StreamPlayer::tick);

    // One decoding thread for both: the stream's tags come in small batches that it takes with
    // one wake-up. The decoders belong to its job and go with it.
    auto video = std::make_shared<VideoDecoder>(limits);
    auto audio = std::make_shared<AudioDecoder>(44100, 2, limits);
    auto decodeVideo = [this, video, shared = m_shared,
                        recycled = std::make_shared<std::vector<QImage>>(),
                        smallRun = std::make_shared<int>(0)](const HeldTag &tag) {
        QImage picture;
        for (auto it = recycled->begin(); it != recycled->end(); ++it) {
            if (it->isDetached()) {
                picture = std::move(*it);
                recycled->erase(it);
                break;
            }
        }
        const VideoDecoder::Result result = video->decode(tag.body, &picture);
        if (result == VideoDecoder::Result::Picture) {
            // Back where they are handed over only after a run of small ones: a stream that
            // alternates sizes keeps its large pictures off the event thread.
            if (qint64(picture.width()) * picture.height() > inlinePixels) {
                *smallRun = 0;
                m_worker->setInline(false);
            } else if (++*smallRun >= smallRunToInline) {
                m_worker->setInline(true);
            }
            ++m_decodedPictures;
            if (shared->tapPictures.load())
                emit pictureDecoded(tag.timestamp);
            // Pictures of another size are of no more use to the decoder: a stream that changes
            // its size every frame keeps no pool of every size it had.
            std::erase_if(*recycled,
                          [&](const QImage &image) { return image.size() != picture.size(); });
            if (int(recycled->size()) < pictureRecycling &&
                qsizetype(recycled->size() + 1) * picture.sizeInBytes() <= maxPictureBytes)
                recycled->push_back(picture);
            shared->pooled = int(recycled->size());
            std::lock_guard<std::mutex> guard(shared->lock);
            // In time order, whatever order the tags came in.
            auto at = shared->pictures.end();
            while (at != shared->pictures.begin() && std::prev(at)->timestamp > tag.timestamp)
                --at;
            shared->pictures.insert(at, {qint64(tag.timestamp), std::move(picture)});
            qsizetype bytes = 0;
            for (const auto &held : shared->pictures)
                bytes += held.image.sizeInBytes();
            while (shared->pictures.size() > 1 &&
                   (int(shared->pictures.size()) > maxBufferedPictures || bytes > maxPictureBytes)) {
                bytes -= shared->pictures.front().image.sizeInBytes();
                shared->pictures.pop_front();
                ++m_dropped;
            }
        } else if (result == VideoDecoder::Result::Failed) {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->failures.append(video->lastError());
        }
    };
    auto decodeAudio = [this, audio, shared = m_shared](const HeldTag &tag) {
        AudioBuffer samples;
        samples.timestampMs = tag.timestamp;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            if (!shared->spareSound.empty()) {
                samples.samples = std::move(shared->spareSound.back());
                shared->spareSound.pop_back();
                samples.samples.resize(0);
            }
        }
        const AudioDecoder::Result result = audio->decode(tag.body, &samples);
        if (result == AudioDecoder::Result::Sound) {
            const qsizetype frames = samples.frames();
            m_audioFrames += frames;
            std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->tapSound.load())
                shared->taps.append(samples);
            if (shared->soundRate != samples.sampleRate) {
                shared->soundRate = samples.sampleRate;
                shared->sound.clear();
                shared->soundFrames = 0;
            }
            shared->soundFrames += frames;
            shared->sound.push_back({samples.timestampMs, std::move(samples.samples), 0,
                                     samples.sampleRate, samples.channels});
            const qint64 cap = qint64(maxBufferedSoundMs) * shared->soundRate / 1000;
            while (shared->soundFrames > cap && shared->sound.size() > 1) {
                shared->soundFrames -= shared->sound.front().frames();
                m_dropped += shared->sound.front().frames();
                shared->sound.pop_front();
            }
        } else if (result == AudioDecoder::Result::Failed) {
            std::lock_guard<std::mutex> guard(shared->lock);
            shared->failures.append(audio->lastError());
        }
    };
    m_worker = std::make_unique<Worker>([decodeVideo, decodeAudio](const HeldTag &tag) {
        if (tag.video)
            decodeVideo(tag);
        else
            decodeAudio(tag);
    });
}

StreamPlayer::StreamPlayer(rtmp::NetStream *stream, Clock *clock, QObject *parent,
                           const MediaLimits &limits)
    : StreamPlayer(clock, parent, limits) {
    m_stream = stream;
    if (stream) {
        connect(stream, &rtmp::NetStream::videoMessage, this, &StreamPlayer::takeVideo);
        connect(stream, &rtmp::NetStream::audioMessage, this, &StreamPlayer::takeAudio);
        if (stream->bufferTime() > 0)
            setBufferMs(int(stream->bufferTime() * 1000));
    }
}

StreamPlayer::~StreamPlayer() {
    // Nothing more comes in: no messages from the stream, no pictures from the workers.
    if (m_stream)
        disconnect(m_stream, nullptr, this, nullptr);
    m_timer->stop();
    m_worker.reset();
    blockSignals(true);
    m_output.reset();
}

void StreamPlayer::connectNotify(const QMetaMethod &signal) {
    if (signal == QMetaMethod::fromSignal(&StreamPlayer::audioDecoded))
        m_shared->tapSound = true;
    else if (signal == QMetaMethod::fromSignal(&StreamPlayer::pictureDecoded))
        m_shared->tapPictures = true;
}

void StreamPlayer::setSoundEnabled(bool enabled) {
    if (m_soundEnabled == enabled)
        return;
    m_soundEnabled = enabled;
    if (!enabled)
        m_output->stop();
    // The clock goes on from where it is, played or paced.
    if (m_state == State::Playing && m_soundClock) {
        m_heldFrames = 0;
        m_heldAt = m_clock->nowMs();
    }
}

void StreamPlayer::setBufferMs(int ms) {
    m_bufferMs = qBound(0, ms, maxBufferedSoundMs - 1000);
}

int StreamPlayer::pending() const {
    return int(m_held.size()) + decoding();
}

int StreamPlayer::decoding() const {
    return m_worker->pending();
}

int StreamPlayer::picturesPooled() const {
    return m_shared->pooled.load();
}

bool StreamPlayer::decodesInline() const {
    return m_worker->decodesInline();
}

void StreamPlayer::waitDecoded() const {
    m_worker->waitIdle();
}

int StreamPlayer::picturesWaiting() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return int(m_shared->pictures.size());
}

int StreamPlayer::soundWaitingMs() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->soundRate > 0 ? int(m_shared->soundFrames * 1000 / m_shared->soundRate) : 0;
}

void StreamPlayer::takeVideo(quint32 timestamp, const QByteArray &body) {
    const std::optional<flv::VideoTag> tag = flv::parseVideoTag(body);
    if (tag)
        m_videoCodec = tag->codec;
    // After a drop only a key frame (or an AVC configuration) can be decoded.
    if (m_videoDropping) {
        if (!tag || !(tag->keyFrame || tag->avcPacketType == 0)) {
            ++m_dropped;
            return;
        }
        m_videoDropping = false;
    }
    hold({timestamp, body, true});
}

void StreamPlayer::takeAudio(quint32 timestamp, const QByteArray &body) {
    if (!body.isEmpty())
        m_audioFormat = quint8(body.at(0)) >> 4;
    hold({timestamp, body, false});
}

void StreamPlayer::hold(HeldTag tag) {
    // Tags go to the decoder together, on the timer, well ahead of their time in the buffer:
    // one wake-up for a fifth of the buffer's time. Without a buffer they go at once.
    if (m_held.size() >= maxQueuedAudio + maxQueuedVideo) {
        ++m_dropped;
        if (tag.video)
            m_videoDropping = true;
        return;
    }
    if (m_held.isEmpty())
        m_heldSince = m_clock->nowMs();
    m_held.append(std::move(tag));
    // A picture due before the next hand-over goes at once.
    const bool dueSoon = m_held.back().video && m_state == State::Playing &&
                         qint64(m_held.back().timestamp) <= position() + 2 * handoverMs();
    if (handoverMs() == 0 || m_state != State::Playing || dueSoon)
        m_heldSince = m_clock->nowMs() - handoverMs();
    handOver(m_clock->nowMs());
    wake();
}

int StreamPlayer::handoverMs() const {
    return qBound(0, m_bufferMs / 5, 2 * tickMs);
}

qint64 StreamPlayer::aheadMs() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_soundClock)
        return m_shared->soundRate > 0 ? m_shared->soundFrames * 1000 / m_shared->soundRate : 0;
    return m_shared->pictures.empty() ? 0 : m_shared->pictures.back().timestamp - position();
}

void StreamPlayer::handOver(qint64 now) {
    // While the buffer fills, or when little is left to play, what comes counts at once.
    if (m_held.isEmpty() || (m_state == State::Playing && handoverMs() > 0 &&
                             now - m_heldSince < handoverMs() && aheadMs() > 3 * tickMs))
        return;
    const auto [refusedSound, refusedVideo] =
        m_worker->post(m_held, maxQueuedAudio, maxQueuedVideo);
    m_dropped += refusedSound + refusedVideo;
    // What follows a refused picture cannot be decoded before the next key frame.
    if (refusedVideo > 0)
        m_videoDropping = true;
    m_held.clear();
}

void StreamPlayer::wake() {
    m_lastArrival = m_clock->nowMs();
    if (m_bufferingSince < 0 && m_state != State::Playing)
        m_bufferingSince = m_lastArrival;
    if (!m_timer->isActive())
        m_timer->start(m_state == State::Playing ? handoverMs() : 0, 1);
}

void StreamPlayer::scheduleTick(qint64 now) {
    // While the buffer fills, a short beat: playing starts about when it is full.
    int next = m_state == State::Playing ? tickMs : tickMs / 5;
    if (!m_held.isEmpty())
        next = m_state == State::Playing ? int(qMin<qint64>(next, m_heldSince + handoverMs() - now))
                                         : 0;
    if (m_state == State::Playing) {
        if (m_soundClock && m_rate > 0) {
            // Before the output runs dry, should nothing more come.
            const qint64 held = m_device ? m_output->framesHeld() : m_heldFrames;
            next = int(qMin<qint64>(next, held * 1000 / m_rate - dryMs));
        }
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (!m_shared->pictures.empty())
            next = int(qMin<qint64>(next, m_shared->pictures.front().timestamp - position()));
    }
    m_timer->start(qBound(1, next, tickMs), 1);
}

void StreamPlayer::collect() {
    QStringList failures;
    QList<AudioBuffer> taps;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        failures.swap(m_shared->failures);
        taps.swap(m_shared->taps);
    }
    for (const QString &why : std::as_const(failures)) {
        ++m_failures;
        emit decodeFailed(why);
    }
    for (const AudioBuffer &samples : std::as_const(taps))
        emit audioDecoded(samples);
}

qint64 StreamPlayer::position() const {
    if (m_state == State::Buffering && m_pictures == 0 && m_framesPlayed == 0)
        return -1;
    if (!m_soundClock)
        return m_state == State::Playing ? m_anchorStream + (m_clock->nowMs() - m_anchorNow)
                                         : m_anchorStream;
    return soundPosition();
}

qint64 StreamPlayer::soundPosition() const {
    if (m_rate <= 0)
        return m_writeHead;
    const qint64 held =
        m_device ? m_output->framesHeld()
                 : qMax<qint64>(0, m_heldFrames - (m_clock->nowMs() - m_heldAt) * m_rate / 1000);
    return m_writeHead - held * 1000 / m_rate;
}

void StreamPlayer::tick() {
    const qint64 now = m_clock->nowMs();
    handOver(now);
    collect();
    if (m_state != State::Playing) {
        qint64 soundMs = 0;
        qint64 pictureSpan = 0;
        bool any = false;
        {
            std::lock_guard<std::mutex> guard(m_shared->lock);
            if (m_shared->soundRate > 0)
                soundMs = m_shared->soundFrames * 1000 / m_shared->soundRate;
            if (!m_shared->pictures.empty())
                pictureSpan =
                    m_shared->pictures.back().timestamp - m_shared->pictures.front().timestamp;
            any = soundMs > 0 || !m_shared->pictures.empty();
        }
        // Full: as much sound as the buffer's time, or pictures spanning it when no sound
        // comes; a stream slower than its own time starts with what it has all the same.
        const bool full = soundMs >= m_bufferMs || (soundMs == 0 && pictureSpan >= m_bufferMs) ||
                          (any && now - m_bufferingSince >= 3 * qMax(m_bufferMs, 20));
        if (any && full)
            startPlaying();
    }
    if (m_state == State::Playing && !m_soundClock)
        adoptSound();
    if (m_state == State::Playing) {
        if (m_soundClock)
            feedSound(now);
        showPictures();
    }
    // Nothing more to do until the next tag.
    if (pending() == 0 && m_state != State::Playing) {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        if (m_shared->pictures.empty() && m_shared->soundFrames == 0)
            return;
    }
    scheduleTick(now);
}

void StreamPlayer::adoptSound() {
    // Sound that comes (back) under pictures playing on their own takes over the clock once
    // the buffer's worth of it is there, from where the pictures are.
    const qint64 at = position();
    std::lock_guard<std::mutex> guard(m_shared->lock);
    if (m_shared->soundRate <= 0 ||
        m_shared->soundFrames * 1000 < qint64(m_bufferMs) * m_shared->soundRate)
        return;
    while (!m_shared->sound.empty()) {
        const SoundChunk &chunk = m_shared->sound.front();
        if (chunk.timestamp + chunk.frames() * 1000 / chunk.rate > at)
            break;
        m_shared->soundFrames -= chunk.frames();
        m_shared->sound.pop_front();
    }
    if (m_shared->sound.empty())
        return;
    const SoundChunk &first = m_shared->sound.front();
    m_soundClock = true;
    m_rate = first.rate;
    m_channels = first.channels;
    m_writeHead = qMax(at, first.timestamp);
    m_heldFrames = 0;
    m_heldAt = m_clock->nowMs();
}

void StreamPlayer::startPlaying() {
    const qint64 now = m_clock->nowMs();
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        m_soundClock = m_shared->soundFrames > 0;
        if (m_soundClock) {
            const SoundChunk &first = m_shared->sound.front();
            m_rate = first.rate;
            m_channels = first.channels;
            m_writeHead = first.timestamp + first.offset * 1000 / first.rate;
        } else if (!m_shared->pictures.empty()) {
            m_anchorStream = m_shared->pictures.front().timestamp;
        }
    }
    m_anchorNow = now;
    m_heldFrames = 0;
    m_heldAt = now;
    const bool wasStalled = m_state == State::Stalled;
    m_state = State::Playing;
    m_bufferingSince = -1;
    if (wasStalled)
        emit stalledChanged(false);
}

void StreamPlayer::stall() {
    m_state = State::Stalled;
    m_anchorStream = position();
    m_bufferingSince = m_clock->nowMs();
    ++m_stalls;
    emit stalledChanged(true);
}

void StreamPlayer::feedSound(qint64 now) {
    const bool device = m_soundEnabled && m_output->prepare(m_rate, m_channels);
    if (device != m_device) {
        m_device = device;
        m_heldFrames = 0;
        m_heldAt = now;
    }
    qint64 room;
    if (device) {
        room = m_output->framesFree();
    } else {
        // No output: the sound is paced as a device would take it.
        m_heldFrames = qMax<qint64>(0, m_heldFrames - (now - m_heldAt) * m_rate / 1000);
        m_heldAt = now;
        room = qMax<qint64>(0, qint64(soundLeadMs) * m_rate / 1000 - m_heldFrames);
    }
    const qint64 held = device ? m_output->framesHeld() : m_heldFrames;
    if (device && held > qint64(soundLeadMs) * m_rate / 1000)
        room = 0;
    bool dry = false;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        while (room > 0 && !m_shared->sound.empty()) {
            SoundChunk &chunk = m_shared->sound.front();
            if (chunk.rate != m_rate || chunk.channels != m_channels) {
                // The stream changed its sound: the output opens again for it.
                m_rate = chunk.rate;
                m_channels = chunk.channels;
                break;
            }
            const qint64 chunkHead = chunk.timestamp + chunk.offset * 1000 / chunk.rate;
            // Sound that starts over elsewhere (a publisher that came back) moves the clock.
            if (qAbs(chunkHead - m_writeHead) > 50)
                m_writeHead = chunkHead;
            const qsizetype take = qsizetype(qMin<qint64>(room, chunk.frames()));
            const qint16 *from = reinterpret_cast<const qint16 *>(chunk.samples.constData()) +
                                 chunk.offset * chunk.channels;
            const qsizetype taken = device ? m_output->writeFrames(from, take) : take;
            if (!device)
                m_heldFrames += taken;
            m_framesPlayed += taken;
            chunk.offset += taken;
            m_shared->soundFrames -= taken;
            room -= taken;
            m_writeHead = chunk.timestamp + chunk.offset * 1000 / chunk.rate;
            if (chunk.frames() <= 0) {
                if (m_shared->spareSound.size() < 64 && chunk.samples.isDetached())
                    m_shared->spareSound.push_back(std::move(chunk.samples));
                m_shared->sound.pop_front();
            }
            if (taken < take)
                break;
        }
        const qint64 left = device ? m_output->framesHeld() : m_heldFrames;
        dry = m_shared->sound.empty() && left * 1000 < qint64(dryMs) * m_rate;
    }
    if (dry)
        stall();
}

void StreamPlayer::showPictures() {
    if (m_state != State::Playing)
        return;
    const qint64 now = position();
    Picture due{-1, {}};
    int passed = 0;
    bool empty = false;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        while (!m_shared->pictures.empty() && m_shared->pictures.front().timestamp <= now) {
            due = std::move(m_shared->pictures.front());
            m_shared->pictures.pop_front();
            ++passed;
        }
        empty = m_shared->pictures.empty();
    }
    if (passed > 1)
        m_late += passed - 1;
    if (due.timestamp >= 0) {
        ++m_pictures;
        m_lastTimestamp = quint32(due.timestamp);
        setFrame(due.image);
        emit pictureShown(m_lastTimestamp);
    }
    // Without sound the pictures are the buffer: it runs dry a while after the last one.
    if (!m_soundClock && m_state == State::Playing && empty &&
        now - qint64(m_lastTimestamp) > qMax(m_bufferMs, 500))
        stall();
}

} // namespace media
