#include "fakehttpclient.h"
#include "fotodown.h"
#include "imageloader.h"
#include "photoupload.h"
#include "privatefixture.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryFile>
#include <QTest>
#include <QUrlQuery>

namespace {

QByteArray jpegOf(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A small JPEG whose frame header claims another size.
QByteArray jpegClaiming(int width, int height) {
    QByteArray bytes = jpegOf(QImage(16, 16, QImage::Format_RGB32));
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xFF);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xFF);
    return bytes;
}

QString fixture(const char *name) {
    return QStringLiteral(ZORVEL_SOURCE_DIR "/tests/fixtures/private/") + QLatin1String(name);
}

} // namespace

// Photos: the sizes they are sent and shown at, the names and addresses, the pick with the
// privacy switch, the upload and its failure, the link in the output and the viewer.
class tst_photo : public QObject {
    Q_OBJECT

    struct Window {
        PrivateFixture f;
        clip_pvt *window = nullptr;
        explicit Window(bool privacy = false) {
            vars::gPRIVACY = privacy;
            f.platform->settings.setBaseUrl(QUrl("https://web.example:8443"));
            window = f.openWindow(f.openList(), "@anna");
        }
        FakeHttpClient &http() const { return *f.platform->fakeHttp; }
        QString output() const { return PrivateFixture::text(window->_output()); }
    };

private slots:
    void uploadSizes_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("sent");
        QTest::newRow("wide") << QSize(1000, 800) << QSize(480, 384);
        QTest::newRow("tall") << QSize(600, 1000) << QSize(246, 410);
        QTest::newRow("small") << QSize(300, 200) << QSize(300, 200);
        QTest::newRow("exact") << QSize(480, 410) << QSize(480, 410);
        QTest::newRow("just wider") << QSize(481, 410) << QSize(480, 409);
        QTest::newRow("phone") << QSize(4000, 3000) << QSize(480, 360);
    }
    void uploadSizes() {
        QFETCH(QSize, picture);
        QFETCH(QSize, sent);
        QCOMPARE(clip_pvt::uploadSize(picture), sent);
        QImage transparent(picture, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        const QImage canvas = clip_pvt::uploadCanvas(transparent, picture);
        QCOMPARE(canvas.size(), sent);
        QCOMPARE(canvas.pixel(sent.width() / 2, sent.height() / 2), qRgb(255, 255, 255));
    }

    void viewerPlaces_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRectF>("shown");
        QTest::newRow("wide") << QSize(1000, 800) << QRectF(70, 77, 450, 360);
        QTest::newRow("as sent") << QSize(480, 384) << QRectF(70, 77, 450, 360);
        QTest::newRow("panorama") << QSize(1000, 200) << QRectF(45, 207, 500, 100);
        QTest::newRow("small") << QSize(300, 200) << QRectF(145, 157, 300, 200);
    }
    void viewerPlaces() {
        QFETCH(QSize, picture);
        QFETCH(QRectF, shown);
        QCOMPARE(fotoDown::placeInViewer(picture), shown);
    }

    void namesAndAddresses() {
        QCOMPARE(clip_pvt::photoFileName("@abc123", 1700000000000),
                 QString("_@abc123_1700000000000"));
        Settings settings;
        settings.setBaseUrl(QUrl("https://web.example:8443"));
        QCOMPARE(
            photoUpload::uploadAddress(settings, "_@abc123_1700000000000").toString(),
            QString("https://web.example:8443/chat_images/index.php?nome=_@abc123_1700000000000"));
        QCOMPARE(
            fotoDown::downloadAddress(settings, "_@abc123_1700000000000").toString(),
            QString(
                "https://web.example:8443/chat_images/image.php?url=_@abc123_1700000000000.jpg"));
        // A link target comes from another user: whatever it holds stays one query value on
        // the configured web host.
        const QString hostile = "x&url=y#frag?a=b%41 +//other.host/";
        const QUrl download = fotoDown::downloadAddress(settings, hostile);
        QCOMPARE(download.host(), QString("web.example"));
        QCOMPARE(download.path(), QString("/chat_images/image.php"));
        QCOMPARE(download.fragment(), QString());
        const QUrlQuery query(download);
        QCOMPARE(query.allQueryItemValues("url", QUrl::FullyDecoded),
                 QStringList(hostile + ".jpg"));
        const QUrlQuery upload(photoUpload::uploadAddress(settings, hostile));
        QCOMPARE(upload.queryItemValue("nome", QUrl::FullyDecoded), hostile);
    }

    void senders_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sender");
        QTest::newRow("plain") << "_@abc123_1700000000000"
                               << "@abc123";
        QTest::newRow("nick with _") << "_@ab_c_1700000000000"
                                     << "@ab";
        QTest::newRow("no time") << "_@abc"
                                 << "@abc";
        QTest::newRow("empty") << ""
                               << "";
    }
    void senders() {
        QFETCH(QString, fileName);
        QFETCH(QString, sender);
        QCOMPARE(clip_pvt::photoSender(fileName), sender);
    }

    void announcements() {
        vars::nick = "@abc123";
        QCOMPARE(clip_pvt::photoLineToPeer("_@abc123_1"),
                 QString(" foto ricevuta da @abc123  <FONT COLOR='#0099CC'>:FoToSend: <a "
                         "href=\"event:!!_@abc123_1\"><B> Apri</a></FONT></B>"));
        QCOMPARE(clip_pvt::photoLineOwn("@anna", "_@abc123_1"),
                 QString(" foto inviata a @anna  <FONT COLOR='#0099CC'>:FoToSend: <a "
                         "href=\"event:!!_@abc123_1\"><B> Apri</a></FONT></B>"));
    }

    void noGallery() {
        Window w;
        w.f.photos.canBrowse = false;
        w.window->btn_add_upload->click();
        QVERIFY(w.output().endsWith("Il tuo dispositivo non supporta l'invio di foto"));
        QCOMPARE(w.http().requestCount(), 0);
    }

    void pickEndsGiveThePrivacyBack_data() {
        QTest::addColumn<bool>("privacy");
        QTest::addColumn<QString>("end");
        for (bool privacy : {false, true}) {
            const char *p = privacy ? "on" : "off";
            QTest::addRow("cancel %s", p) << privacy << "cancel";
            QTest::addRow("gallery error %s", p) << privacy << "error";
            QTest::addRow("load error %s", p) << privacy << "load error";
            QTest::addRow("loaded %s", p) << privacy << "loaded";
        }
    }
    void pickEndsGiveThePrivacyBack() {
        QFETCH(bool, privacy);
        QFETCH(QString, end);
        Window w(privacy);
        w.window->btn_add_upload->click();
        FakePhotoGallery *gallery = w.f.photos.lastGallery();
        QVERIFY(gallery);
        QCOMPARE(gallery->browsed, 1);
        QCOMPARE(vars::gPRIVACY, false);
        if (end == "cancel") {
            gallery->cancel();
        } else if (end == "error") {
            gallery->fail("niente accesso");
            QVERIFY(w.output().endsWith("Errore nell'invo foto niente accesso"));
        } else if (end == "load error") {
            gallery->pick({fixture("missing.jpg"), QImage()});
            QCOMPARE(vars::gPRIVACY, false); // still loading
            QTRY_VERIFY(w.output().contains("Errore nell'invo foto "));
        } else {
            gallery->pick({fixture("photo-1000x800.jpg"), QImage()});
            QTRY_VERIFY(w.output().endsWith("Invio foto in corso..."));
        }
        QCOMPARE(vars::gPRIVACY, privacy);
        QCOMPARE(w.http().requestCount(), end == "loaded" ? 1 : 0);
    }

    void upload() {
        Window w;
        vars::nick = "@abc123";
        w.window->btn_add_upload->click();
        QImage picture(1000, 800, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        w.f.photos.lastGallery()->pick({QString(), picture}); // a picture that comes at once
        QVERIFY(w.output().endsWith("Invio foto in corso..."));
        QCOMPARE(w.http().requestCount(), 1);
        const FakeHttpClient::Request request = w.http().requests().first();
        QCOMPARE(request.method, QString("POST"));
        QCOMPARE(
            request.url.toString(),
            QString("https://web.example:8443/chat_images/index.php?nome=_@abc123_1700000000000"));
        QCOMPARE(request.contentType, QString("application/octet-stream"));
        QImage sent = QImage::fromData(request.body, "JPEG");
        QCOMPARE(sent.size(), QSize(480, 384));
        QCOMPARE(w.window->filename(), QString("_@abc123_1700000000000"));
        // One photo at a time.
        w.window->btn_add_upload->click();
        QCOMPARE(w.f.photos.galleries.size(), 1);
        w.http().respond(0, "OK");
        QTRY_VERIFY(w.window->filename().isEmpty());
        QVERIFY(w.window->btn_add_upload->isEnabled());
        w.window->btn_add_upload->click();
        QCOMPARE(w.f.photos.galleries.size(), 2);
    }

    void failedUploadSaysSo() {
        Window w;
        w.window->btn_add_upload->click();
        w.f.photos.lastGallery()->pick({QString(), QImage(300, 200, QImage::Format_RGB32)});
        w.http().failRequest(0, "HTTP 500");
        QTRY_VERIFY(w.output().endsWith("Errore nell'invo foto HTTP 500"));
        QVERIFY(w.window->filename().isEmpty());
        QVERIFY(w.window->btn_add_upload->isEnabled());
    }

    void uploadOutlivesTheWindow() {
        Window w;
        w.window->btn_add_upload->click();
        w.f.photos.lastGallery()->pick({QString(), QImage(300, 200, QImage::Format_RGB32)});
        w.window->back->click();
        PrivateFixture::settle();
        QVERIFY(!w.http().requests().first().reply.isNull());
        w.http().respond(0, "OK"); // answered after the window has gone: nothing breaks
        PrivateFixture::settle();
    }

    void photoLinkOpensTheViewer() {
        Window w;
        w.window->_output()->setSize(495, 420);
        w.f.mypvt("@anna", clip_pvt::photoLineOwn("@anna", "_@bob_ina_17"));
        w.f.mypvt("@anna", "<a href=\"http://example.com\">altro</a> testo");
        smiley::TextRenderer *text = w.window->_output()->textfield();
        const QString shown = text->text();
        const auto tapOn = [&](const QString &word) {
            const int index = int(shown.indexOf(word)) + 1;
            const auto box = text->charBox(index);
            QVERIFY(box);
            w.window->linkClicked(box->rect.center().x(), box->rect.center().y());
        };
        tapOn("altro");
        QVERIFY(!w.window->_fotoDown());
        tapOn("testo");
        QVERIFY(!w.window->_fotoDown());
        tapOn("Apri");
        QVERIFY(w.window->_fotoDown());
        QCOMPARE(w.window->_fotoDown()->titile->text(), QString("Foto inviata da: @bob"));
        QCOMPARE(w.http().requests().last().url.toString(),
                 QString("https://web.example:8443/chat_images/image.php?url=_@bob_ina_17.jpg"));
        fotoDown *viewer = w.window->_fotoDown();
        tapOn("Apri"); // a second tap while the viewer is open opens nothing
        QCOMPARE(w.window->_fotoDown(), viewer);
        QCOMPARE(w.http().requestCount(), 1);
        viewer->chiudi->click();
        QVERIFY(!w.window->_fotoDown());
    }

    void viewer_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QRectF>("shown");
        QFile photo(fixture("photo-1000x800.jpg"));
        QVERIFY(photo.open(QIODevice::ReadOnly));
        QTest::newRow("photo") << photo.readAll() << false << QRectF(70, 77, 450, 360);
        QTest::newRow("not a picture") << QByteArray("<html>404</html>") << true << QRectF();
        QTest::newRow("claims 60000 by 60000") << jpegClaiming(60000, 60000) << true << QRectF();
        QTest::newRow("claims 8000 by 8000") << jpegClaiming(8000, 8000) << true << QRectF();
        QTest::newRow("network error") << QByteArray() << true << QRectF();
    }
    void viewer() {
        QFETCH(QByteArray, body);
        QFETCH(bool, fails);
        QFETCH(QRectF, shown);
        Window w;
        w.window->foto_download("_@bob_17", "@bob");
        fotoDown *viewer = w.window->_fotoDown();
        QVERIFY(viewer->infoload->isVisible());
        if (body.isEmpty())
            w.http().failRequest(0);
        else
            w.http().respond(0, body);
        if (fails) {
            QTRY_COMPARE(viewer->infoload->text(), QString("Si è verificato un errore!"));
            QVERIFY(viewer->picture().isNull());
        } else {
            QTRY_VERIFY(!viewer->picture().isNull());
            QVERIFY(!viewer->infoload->isVisible());
            QCOMPARE(viewer->shownRect(), shown);
        }
        viewer->chiudi->click();
        QVERIFY(!w.window->_fotoDown());
    }

    void loaderLimits() {
        const ImageLoader::Result huge =
            ImageLoader::decodeData(jpegClaiming(60000, 60000), ImageLoader::kMaxBytes);
        QVERIFY(huge.image.isNull());
        QCOMPARE(huge.error, QString("picture too large"));
        const ImageLoader::Result big = ImageLoader::decodeData(QByteArray(100, 'x'), 50);
        QCOMPARE(big.error, QString("picture too large"));
        // A large gallery picture is decoded reduced and keeps its own size.
        QImage large(5000, 4000, QImage::Format_RGB32);
        large.fill(Qt::blue);
        QTemporaryFile file(QDir::tempPath() + "/zorvel-XXXXXX.jpg");
        QVERIFY(file.open());
        file.write(jpegOf(large));
        file.close();
        const ImageLoader::Result reduced = ImageLoader::decodeFile(file.fileName());
        QCOMPARE(reduced.size, QSize(5000, 4000));
        QVERIFY(qint64(reduced.image.width()) * reduced.image.height() <= ImageLoader::kMaxPixels);
        QCOMPARE(clip_pvt::uploadCanvas(reduced.image, reduced.size).size(), QSize(480, 384));
    }
};

QTEST_MAIN(tst_photo)
#include "tst_photo.moc"
