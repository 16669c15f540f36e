// The camera and microphone published through a sink: nothing before the server accepts the
// stream, metadata and configurations first, video from a key frame, the microphone attached and
// detached at any moment, a camera swapped or failing; the camera's loopback preview.
#include "camera.h"
#include "codecchoice.h"
#include "flvmedia.h"
#include "manualclock.h"
#include "mediatestsupport.h"
#include "microphone.h"
#include "recordingsink.h"
#include "streampublisher.h"
#include "synthetictone.h"
#include "syntheticvideosource.h"

#include <QSignalSpy>
#include <QTest>

using namespace media;

// Runs cameras and microphones on a hand-driven clock and looks at what a StreamPublisher passes
// to a recording sink. Pictures come from a synthetic source, are encoded by the Camera and reach
// the sink through the publisher; sound takes the same way through the Microphone. Time stands
// still until a test advances it, so captures can be counted exactly, but encoding finishes later
// and has to be waited for. The publisher owns the sink, and the tests keep a plain pointer to
// read it, good while the publisher lives. Devices are declared before the publisher and so
// outlive it.
Q_DECLARE_METATYPE(media::VideoCodec)
Q_DECLARE_METATYPE(media::AudioCodec)

namespace {

// A microphone that fails as soon as it is started and never becomes active.
class FailingInput : public AudioInput {
public:
    // The signal goes out inside start(), so whoever starts the input hears of the failure before
    // the call returns.
    void start() override { emit failed(QStringLiteral("no microphone")); }
    void stop() override {}
    bool isActive() const override { return false; }
};

// A viewer of a frame source, as a VideoView is.
struct Viewer {
    // Adds a viewer for as long as the object lives. The destructor takes it away even when a
    // failed check leaves the test early, and the source must outlive it.
    explicit Viewer(VideoFrameSource *s)
        : source(s) {
        source->addViewer();
    }
    ~Viewer() { source->removeViewer(); }
    VideoFrameSource *source;
};

} // namespace

class TestPublisher : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void capturesOnlyWhileViewedOrPublished();
    void nothingBeforeTheServerAccepts();
    void configurationsAndKeyFrameFirst_data();
    void configurationsAndKeyFrameFirst();
    void microphoneAttachedAndDetachedLive();
    void swappedCameraStartsWithAKeyFrame();
    void failedDevicesPublishNothing();
    void loopbackShowsThePictureAsSent();

private:
    // Advances the clock a frame at a time, letting the encoder keep up.
    void frames(Camera *camera, int count);
    std::unique_ptr<Camera> makeCamera(VideoCodec codec = VideoCodec::SorensonH263,
                                       int variant = 0);
    std::unique_ptr<Microphone> makeMicrophone(AudioCodec codec = AudioCodec::Nellymoser);

    // Shared by the devices and the publisher of one test, which hold plain pointers to it.
    std::unique_ptr<ManualClock> m_clock;
};

// Runs before each test and each data row. Starting at 100000 rather than 0 keeps clock time apart
// from stream time: a tag stamped with the raw clock would be far out of range.
void TestPublisher::init() {
    m_clock = std::make_unique<ManualClock>();
    m_clock->setNowMs(100000);
}

// Runs when the test's own objects are gone, so nothing is left that points to the clock.
void TestPublisher::cleanup() {
    m_clock.reset();
}

// The variant selects the picture and also serves as the camera's name, so two cameras in one test
// can be told apart.
std::unique_ptr<Camera> TestPublisher::makeCamera(VideoCodec codec, int variant) {
    auto camera = std::make_unique<Camera>(
        std::make_unique<SyntheticVideoSource>(m_clock.get(), QStringLiteral("@me"), variant),
        m_clock.get(), QString::number(variant), codec);
    // 32768 bytes a second with quality 0, so quality gives way to bandwidth. Ten pictures a
    // second in the next line makes a picture last 100 ms, the step that frames() takes.
    camera->setQuality(32768, 0);
    camera->setMode(192, 162, 10);
    return camera;
}

std::unique_ptr<Microphone> TestPublisher::makeMicrophone(AudioCodec codec) {
    return std::make_unique<Microphone>(std::make_unique<SyntheticTone>(m_clock.get()),
                                        m_clock.get(), codec);
}

// The camera given is the one waited for, but the clock is common, so an attached microphone moves
// on as well. Advancing by the whole time at once would leave the encoder a pile of pictures. The
// events handled last bring finished tags to the publisher.
void TestPublisher::frames(Camera *camera, int count) {
    for (int i = 0; i < count; ++i) {
        m_clock->advance(100);
        QTRY_COMPARE(camera->pendingPictures(), 0);
        QCoreApplication::processEvents();
    }
}

void TestPublisher::capturesOnlyWhileViewedOrPublished() {
    auto camera = makeCamera();
    QVERIFY(!camera->isCapturing());
    {
        // The inner block ends the viewer's life, and capturing must end with it.
        Viewer view(camera.get());
        QVERIFY(camera->isCapturing());
        // 300 ms at ten pictures a second makes three, counted as soon as the clock has moved,
        // without waiting for an encoder.
        m_clock->advance(300);
        QCOMPARE(camera->frameCount(), qint64(3));
        QCOMPARE(camera->frame().size(), QSize(192, 162));
    }
    QVERIFY(!camera->isCapturing());
    RecordingSink *sink = new RecordingSink;
    {
        // Attaching to a publisher starts the camera just as a viewer does, and destroying the
        // publisher lets it go.
        StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
        publisher.attachCamera(camera.get());
        QVERIFY(camera->isCapturing());
    }
    QVERIFY(!camera->isCapturing());
}

void TestPublisher::nothingBeforeTheServerAccepts() {
    auto camera = makeCamera();
    auto mic = makeMicrophone();
    auto *sink = new RecordingSink;
    sink->ready = false;
    StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
    publisher.attachCamera(camera.get());
    publisher.attachMicrophone(mic.get());
    // Shows that the microphone really was encoding. Otherwise an empty sink would prove nothing
    // about the publisher holding sound back.
    QSignalSpy audio(mic.get(), &Microphone::encoded);
    frames(camera.get(), 5);
    QTRY_VERIFY(!audio.isEmpty());
    QVERIFY(sink->sent.isEmpty());

    // The publisher began at 100000 and the clock now says 100500. The next picture comes at
    // 100600, which is 600 in stream time and inside the range checked below.
    sink->ready = true;
    frames(camera.get(), 5);
    QTRY_VERIFY(sink->of(RecordingSink::Sent::Audio).size() > 5);
    QCOMPARE(sink->sent.first().kind, RecordingSink::Sent::MetaData);
    const QList<RecordingSink::Sent> video = sink->of(RecordingSink::Sent::Video);
    QVERIFY(!video.isEmpty());
    // The pictures before this moment were not sent, so a viewer could not decode an inter frame
    // built on them.
    QCOMPARE(quint8(video.first().body.at(0)), quint8(0x12)); // a Sorenson key frame
    // Stream time counts from the publisher's start: the first picture came half a second in.
    QVERIFY(video.first().timestamp >= 500 && video.first().timestamp <= 700);
    const rtmp::AmfValue meta = sink->lastMetaData;
    QCOMPARE(meta.property("width").toNumber(), 192.0);
    QCOMPARE(meta.property("height").toNumber(), 162.0);
    // The metadata repeats the codec ids of the tags, 2 for Sorenson H.263 and 6 for Nellymoser.
    QCOMPARE(meta.property("videocodecid").toNumber(), 2.0);
    QCOMPARE(meta.property("audiocodecid").toNumber(), 6.0);
}

// The last two columns are how the first tag must begin. Sorenson and Nellymoser start with real
// data, H.264 and AAC with a configuration, whose second byte is 00.
void TestPublisher::configurationsAndKeyFrameFirst_data() {
    QTest::addColumn<VideoCodec>("video");
    QTest::addColumn<AudioCodec>("audio");
    QTest::addColumn<QByteArray>("videoFirst");
    QTest::addColumn<QByteArray>("audioFirst");
    QTest::newRow("h263-nellymoser") << VideoCodec::SorensonH263 << AudioCodec::Nellymoser
                                     << QByteArray::fromHex("12") << QByteArray::fromHex("66");
    QTest::newRow("h264-aac") << VideoCodec::H264 << AudioCodec::Aac << QByteArray::fromHex("1700")
                              << QByteArray::fromHex("af00");
}

void TestPublisher::configurationsAndKeyFrameFirst() {
    QFETCH(VideoCodec, video);
    QFETCH(AudioCodec, audio);
    QFETCH(QByteArray, videoFirst);
    QFETCH(QByteArray, audioFirst);
    auto camera = makeCamera(video);
    auto mic = makeMicrophone(audio);
    auto *sink = new RecordingSink;
    StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
    publisher.attachCamera(camera.get());
    publisher.attachMicrophone(mic.get());
    // Three seconds of pictures, long enough to reach the second regular key frame.
    frames(camera.get(), 30);
    QTRY_VERIFY(sink->of(RecordingSink::Sent::Audio).size() > 20);
    const auto videoTags = sink->of(RecordingSink::Sent::Video);
    const auto audioTags = sink->of(RecordingSink::Sent::Audio);
    QVERIFY(videoTags.first().body.startsWith(videoFirst));
    QVERIFY(audioTags.first().body.startsWith(audioFirst));
    // The configuration must be followed directly by a key frame, packet type 1, for decoding to
    // start.
    if (video == VideoCodec::H264)
        QVERIFY(videoTags.at(1).body.startsWith(QByteArray::fromHex("1701")));
    quint32 last = 0;
    int keys = 0;
    for (const auto &tag : videoTags) {
        // Equal times are allowed, as a configuration may carry the time of the picture after it.
        QVERIFY(tag.timestamp >= last);
        last = tag.timestamp;
        // The flag adds 0 or 1. An AVC configuration counts too, since its first byte is 17 like
        // that of a key frame.
        keys += flv::parseVideoTag(tag.body)->keyFrame;
    }
    // Thirty pictures were captured, and one may be missing.
    QVERIFY(videoTags.size() >= 29);
    QVERIFY(keys >= 2); // one every two seconds
}

void TestPublisher::microphoneAttachedAndDetachedLive() {
    auto camera = makeCamera();
    auto mic = makeMicrophone();
    auto *sink = new RecordingSink;
    StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
    publisher.attachCamera(camera.get());
    frames(camera.get(), 5);
    QVERIFY(sink->of(RecordingSink::Sent::Audio).isEmpty());
    QVERIFY(!mic->isCapturing());

    publisher.attachMicrophone(mic.get());
    // Attaching starts the capture at once, without waiting for the clock.
    QVERIFY(mic->isCapturing());
    frames(camera.get(), 5);
    QTRY_VERIFY(sink->of(RecordingSink::Sent::Audio).size() > 10);

    // A null microphone detaches the current one, which stops since nothing else uses it.
    publisher.attachMicrophone(nullptr);
    QVERIFY(!mic->isCapturing());
    // Both counts are taken right after detaching. From here the sound must not grow by a single
    // tag, while the video goes on with at least four of five pictures.
    const qsizetype sounds = sink->of(RecordingSink::Sent::Audio).size();
    const qsizetype pictures = sink->of(RecordingSink::Sent::Video).size();
    frames(camera.get(), 5);
    // Waiting for the pictures first gives stray sound the time to arrive before it is counted.
    QTRY_VERIFY(sink->of(RecordingSink::Sent::Video).size() >= pictures + 4);
    QCOMPARE(sink->of(RecordingSink::Sent::Audio).size(), sounds);

    // The old picture count is also the index of the first picture sent after detaching. The
    // newest sound must be later than that one, so the silent gap is kept in the timestamps.
    publisher.attachMicrophone(mic.get());
    frames(camera.get(), 5);
    QTRY_VERIFY(sink->of(RecordingSink::Sent::Audio).size() > sounds + 5);
    // Audio timestamps go on from where the stream is, not from where the microphone stopped.
    QVERIFY(sink->of(RecordingSink::Sent::Audio).last().timestamp >
            sink->of(RecordingSink::Sent::Video).at(pictures).timestamp);
}

void TestPublisher::swappedCameraStartsWithAKeyFrame() {
    auto first = makeCamera(VideoCodec::SorensonH263, 0);
    auto second = makeCamera(VideoCodec::SorensonH263, 1);
    auto *sink = new RecordingSink;
    StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
    publisher.attachCamera(first.get());
    // Seven pictures are well short of the two seconds between regular key frames, so a key frame
    // after the swap can only come from the swap.
    frames(first.get(), 7);
    const qsizetype before = sink->of(RecordingSink::Sent::Video).size();
    // Attaching a second camera replaces the first, which has no viewer and stops.
    publisher.attachCamera(second.get());
    QVERIFY(!first->isCapturing());
    frames(second.get(), 4);
    // Index before is the first tag of the second camera, and the one under it the last of the
    // first. Time must not step back between them.
    const auto video = sink->of(RecordingSink::Sent::Video);
    QVERIFY(video.size() > before);
    QCOMPARE(quint8(video.at(before).body.at(0)), quint8(0x12));
    QVERIFY(video.at(before).timestamp >= video.at(before - 1).timestamp);
}

void TestPublisher::failedDevicesPublishNothing() {
    auto source = std::make_unique<SyntheticVideoSource>(m_clock.get());
    // The camera takes over the source, so this pointer is kept to make the device fail later.
    SyntheticVideoSource *raw = source.get();
    Camera camera(std::move(source), m_clock.get(), QStringLiteral("0"));
    Microphone mic(std::make_unique<FailingInput>(), m_clock.get());
    QSignalSpy micFailed(&mic, &Microphone::failed);
    QSignalSpy cameraFailed(&camera, &Camera::failed);
    auto *sink = new RecordingSink;
    StreamPublisher publisher(std::unique_ptr<TagSink>(sink), m_clock.get());
    // Attaching starts the input, which fails within the call, so the count can be checked without
    // waiting.
    publisher.attachMicrophone(&mic);
    QCOMPARE(micFailed.size(), 1);
    QVERIFY(mic.isFailed());
    publisher.attachCamera(&camera);
    frames(&camera, 3);
    QTRY_VERIFY(!sink->of(RecordingSink::Sent::Video).isEmpty());

    // The device vanishes while published.
    emit raw->failed(QStringLiteral("unplugged"));
    raw->stop();
    QCOMPARE(cameraFailed.size(), 1);
    QVERIFY(camera.isFailed());
    // Handles the events already posted, so that tags on their way arrive before the total is
    // noted.
    QTest::qWait(0);
    const qsizetype sent = sink->sent.size();
    frames(&camera, 3);
    QCoreApplication::processEvents();
    // Three more picture times pass and the total stays the same: a failed camera sends nothing,
    // whatever the clock does.
    QCOMPARE(sink->sent.size(), sent);
    QVERIFY(sink->of(RecordingSink::Sent::Audio).isEmpty());
    // Viewing it again does not bring it back.
    Viewer view(&camera);
    // A failure lasts, so a new viewer does not start the camera again.
    QVERIFY(!camera.isCapturing());
}

void TestPublisher::loopbackShowsThePictureAsSent() {
    auto camera = makeCamera();
    camera->setQuality(4000, 0); // starved, so that the compression shows
    Viewer view(camera.get());
    m_clock->advance(100);
    const QImage raw = camera->frame();
    // Without loopback the frame is the source's own picture, exact to the pixel. The first step
    // of the clock gives picture 0.
    QCOMPARE(raw, SyntheticVideoSource::picture({192, 162}, 0, QStringLiteral("@me"), 0));

    camera->setLoopback(true);
    QSignalSpy shown(camera.get(), &VideoFrameSource::frameChanged);
    // Ten more steps give pictures 1 to 10, which is why the original below is number 10.
    frames(camera.get(), 10);
    // Half of the ten is enough, as a budget of about 400 bytes a picture may cost some of them.
    QTRY_VERIFY(shown.size() >= 5);
    const QImage sent = camera->frame();
    QCOMPARE(sent.size(), QSize(192, 162));
    const QImage original = SyntheticVideoSource::picture({192, 162}, 10, QStringLiteral("@me"), 0);
    // A picture that went through encoder and decoder cannot match exactly. It must differ, and
    // yet keep its mean colour within 30, a wider margin than for a well-fed encoder.
    QVERIFY(sent != original);
    QVERIFY(mediatest::near(mediatest::meanColor(sent), mediatest::meanColor(original), 30));
}

QTEST_GUILESS_MAIN(TestPublisher)
#include "tst_publisher.moc"
