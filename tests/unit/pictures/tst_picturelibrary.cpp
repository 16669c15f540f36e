/*
 * Checks the picture library against the names the chat uses: which names exist and in what order,
 * which file each leads to, and whether the picture suits its place. The expected names stand here
 * as lists of their own, so a change in the library shows up as a difference. The tests get paths
 * from pictures::resourcePath(), decode them with Qt's image readers and look at the pixels.
 * Pictures are compared by a hash of their pixels, so two files with different bytes but the same
 * look count as equal.
 */
#include "picturelibrary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>

namespace {

// The smiley vocabulary of the chat, in its order.
const QStringList kVocabulary = {
    "infoMsg", "cry",    "pig2",     "beer",  "smoke",   "left",     "right",  "recmic",  "warning",
    "ask",     "awe",    "cool",     "evil",  "faint",   "fuck",     "grin",   "heart",   "jgrin",
    "kiss",    "meow",   "read",     "red",   "roll",    "rolleyes", "sad",    "shocked", "poop",
    "smile",   "tongue", "up",       "weird", "wink",    "woof",     "yeah",   "zzz",     "flag",
    "flower",  "phone",  "whistle",  "pig",   "present", "baby",     "clap",   "cow",     "doctor",
    "nerd",    "upp",    "FoToSend", "Admin", "AdminY",  "AdminC",   "Coppia", "CoppiaC", "CoppiaY",
    "Donna",   "DonnaC", "DonnaY",   "Mod",   "ModC",    "ModY",     "Opp",    "OppC",    "OppY",
    "Uomo",    "UomoC",  "UomoY",    "OpPvt", "OpPvtC",  "OpPvtY",
};
// Follow the vocabulary in pictures::names(), in this order, and come before the palette.
const QStringList kListIcons = {"info", "loading", "lecter", "roomNO", "roomSI", "roomRE"};
// Each kind stands in the vocabulary three times: plain, with C and with Y.
const QStringList kKinds = {"Uomo", "Donna", "Coppia", "Admin", "Mod", "Opp", "OpPvt"};

// Rows and list icons must not be animated: list views and the user list show them still.
const QStringList kMustStayStill = kKinds + kListIcons + QStringList{"poop", "piker"};

// Reads one frame only, so an animated picture is represented by its first. A picture that cannot
// be read comes back as a null image.
QImage load(const QString &name) {
    QImageReader reader(pictures::resourcePath(name));
    return reader.read();
}

// Converts to one format first, so that the same pixels hash alike whether they came from a GIF or
// a PNG. Width and height are not part of the hash, and null images all share the hash of no data.
QByteArray pixelHash(const QImage &image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(argb.constScanLine(y)),
                                    argb.width() * 4));
    return hash.result();
}

} // namespace

class TestPictureLibrary : public QObject {
    Q_OBJECT

private slots:
    void namesAreTheVocabularyThenIconsAndPalette() {
        // Guards the list in this test itself, so a name lost from it is noticed apart from a
        // fault in the library.
        QCOMPARE(kVocabulary.size(), 69);
        QCOMPARE(pictures::names(), kVocabulary + kListIcons + QStringList{"piker"});
    }

    // The palette is left out, because it is larger and has no clear corner; palette() checks it
    // by other rules.
    void everyPictureLoads_data() {
        QTest::addColumn<QString>("name");
        for (const QString &name : kVocabulary + kListIcons)
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyPictureLoads() {
        QFETCH(QString, name);
        const QString path = pictures::resourcePath(name);
        // The ending follows from isAnimated(), so a wrong answer there gives a path that does not
        // match the file.
        QCOMPARE(path, QStringLiteral(":/pictures/") + name +
                           (pictures::isAnimated(name) ? ".gif" : ".png"));

        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // Sharp at 32 by 32 on a dense screen, and not so large that a line of chat suffers.
        QVERIFY(image.height() >= 48 && image.height() <= 128);
        // Bounds the shape as well as the size: a picture 64 high may be 32 to 128 wide.
        QVERIFY(image.width() >= 32 && image.width() <= 2 * image.height());
        QVERIFY(image.hasAlphaChannel());
        // Something fills a good part of it, and a corner is clear so that it sits on any row.
        int inked = 0;
        // Counts pixels more than half opaque. A 64 by 64 picture has 4096 pixels and needs over
        // 512 of them.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        QVERIFY2(inked > image.width() * image.height() / 8, qPrintable(QString::number(inked)));
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    }

    void animatedPicturesMove() {
        int animated = 0;
        for (const QString &name : pictures::names()) {
            QImageReader reader(pictures::resourcePath(name));
            // A format that can move is not enough: a GIF with a single frame counts as still, and
            // isAnimated() must agree.
            const bool moves = reader.supportsAnimation() && reader.imageCount() > 1;
            QVERIFY2(moves == pictures::isAnimated(name), qPrintable(name));
            if (!moves)
                continue;
            ++animated;
            QVERIFY2(!kMustStayStill.contains(name), qPrintable(name));
            // Each frame waits a while and the loop never ends.
            QCOMPARE(reader.loopCount(), -1);
            // The frame is read before the delay is asked for, since the delay belongs to the
            // frame last read.
            const QImage first = reader.read();
            QVERIFY(reader.nextImageDelay() >= 50);
            QCOMPARE(first.size(), QSize(64, 64));
        }
        // Without this the test would pass with no animated picture at all, as the checks above
        // would be skipped.
        QVERIFY(animated > 0);
    }

    void statusPicturesDifferFromEachOther() {
        // A camera mark or the other mark must change the picture, and no two kinds may share
        // one, or the chat would show the wrong status.
        QSet<QByteArray> seen;
        for (const QString &kind : kKinds) {
            for (const char *suffix : {"", "C", "Y"}) {
                const QImage image = load(kind + suffix);
                QVERIFY(!image.isNull());
                QVERIFY2(!seen.contains(pixelHash(image)), qPrintable(kind + suffix));
                seen.insert(pixelHash(image));
            }
        }
        // Seven kinds in three forms each make 21 different pictures.
        QCOMPARE(seen.size(), 21);
    }

    void smileysAndIconsAreDistinct() {
        // Keeps the name with each hash, so a failure tells both pictures that look alike. A null
        // image would also clash with another null one.
        QHash<QByteArray, QString> seen;
        for (const QString &name : pictures::names()) {
            const QByteArray hash = pixelHash(load(name));
            QVERIFY2(!seen.contains(hash), qPrintable(name + " looks like " + seen.value(hash)));
            seen.insert(hash, name);
        }
    }

    void palette() {
        QCOMPARE(pictures::resourcePath("piker"), QStringLiteral(":/pictures/piker.png"));
        QVERIFY(!pictures::isAnimated("piker"));
        // Brings the image to 32 bits a pixel, so that the alpha test and the colour sets below
        // work on plain QRgb values.
        const QImage image = load("piker").convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), QSize(576, 480));
        // A tap reads the colour under it: no pixel may be see-through.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QCOMPARE(qAlpha(image.pixel(x, y)), 255);
        // White at the top, black at the bottom, and many distinct colours across the middle.
        QVERIFY(QColor(image.pixel(100, 0)).lightness() > 240);
        // Row 479 is the last of the 480, and row 240 below is the middle.
        QVERIFY(QColor(image.pixel(100, 479)).lightness() < 15);
        QSet<QRgb> middle;
        for (int x = 0; x < image.width(); ++x)
            middle.insert(image.pixel(x, 240));
        QVERIFY(middle.size() > 200);
        // Sorts hues into twelve sectors of 30 degrees, so hue 95 falls into sector 3. Greys have
        // hue -1 and are skipped, because -1 / 30 is 0 and would pass for red.
        QSet<int> hues;
        for (QRgb c : middle)
            if (QColor(c).hsvHue() >= 0)
                hues.insert(QColor(c).hsvHue() / 30);
        QCOMPARE(hues.size(), 12);
    }

    void resourcesHoldExactlyTheLibrary() {
        QStringList expected;
        for (const QString &name : pictures::names())
            expected.append(pictures::resourcePath(name).mid(QStringLiteral(":/pictures/").size()));
        QStringList present = QDir(":/pictures").entryList(QDir::Files);
        // The directory listing and the library have different orders, so both are sorted. A file
        // missing from the resources fails the comparison, and so does one left over that no name
        // leads to.
        expected.sort();
        present.sort();
        QCOMPARE(present, expected);
    }

    void unknownNames_data() {
        QTest::addColumn<QString>("name");
        // Names must match exactly: other capitals, spaces around them, a file ending, a path or
        // two suffixes at once all make them unknown. The empty name gets the row title "empty",
        // since a row needs a visible one.
        for (const char *name :
             {"", "Smile", "SMILE", "hello", "smile.png", ":smile:", " smile", "smile ", "../smile",
              "pictures/smile", "Warning", "uomo", "UomoX", "OpPvtCY", "Piker", "LOADING"})
            QTest::newRow(name[0] ? name : "empty") << QString::fromLatin1(name);
    }

    void unknownNames() {
        QFETCH(QString, name);
        // An unknown name gives an empty path instead of one to a file that does not exist.
        QCOMPARE(pictures::resourcePath(name), QString());
        QVERIFY(!pictures::isAnimated(name));
        QVERIFY(!pictures::names().contains(name));
    }
};

QTEST_MAIN(TestPictureLibrary)
#include "tst_picturelibrary.moc"
