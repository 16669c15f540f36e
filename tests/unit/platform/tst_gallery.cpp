#include "desktop/desktopphotogallery.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The desktop's gallery is a file dialog; it opens on a folder of pictures with nothing typed
// in its file-name field, whether or not the user has a pictures folder.
class tst_gallery : public QObject {
    Q_OBJECT

    static QFileDialog *openDialog() {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private slots:
    void startFolder_data();
    void startFolder();
    void opensWithAnEmptyFileName_data();
    void opensWithAnEmptyFileName();
};

void tst_gallery::startFolder_data() {
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none exists") << QStringList() << QStringList{"Pictures", "Immagini"} << "home";
    QTest::newRow("first exists") << QStringList{"Pictures"} << QStringList{"Pictures"}
                                  << "Pictures";
    QTest::newRow("second exists")
        << QStringList{"Immagini"} << QStringList{"Pictures", "Immagini"} << "Immagini";
    QTest::newRow("no location") << QStringList() << QStringList() << "home";
    QTest::newRow("a file, not a folder") << QStringList() << QStringList{"file.jpg"} << "home";
}

void tst_gallery::startFolder() {
    QFETCH(QStringList, make);
    QFETCH(QStringList, pictures);
    QFETCH(QString, expected);
    QTemporaryDir root;
    QDir dir(root.path());
    QVERIFY(dir.mkdir("home"));
    for (const QString &folder : make)
        QVERIFY(dir.mkdir(folder));
    QFile file(dir.filePath("file.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QStringList paths;
    for (const QString &p : pictures)
        paths << dir.filePath(p);
    QCOMPARE(DesktopPhotoGallery::startFolder(paths, dir.filePath("home")), dir.filePath(expected));
}

void tst_gallery::opensWithAnEmptyFileName_data() {
    QTest::addColumn<bool>("hasPictures");
    QTest::newRow("no pictures folder") << false;
    QTest::newRow("pictures folder") << true;
}

void tst_gallery::opensWithAnEmptyFileName() {
    QFETCH(bool, hasPictures);
    QTemporaryDir home;
    if (hasPictures)
        QVERIFY(QDir(home.path()).mkdir("Pictures"));
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());

    DesktopPhotoGallery gallery;
    QSignalSpy canceled(&gallery, &PhotoGallery::canceled);
    QVERIFY(gallery.browseForImage());
    QFileDialog *dialog = openDialog();
    QVERIFY(dialog);
    auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
    QCOMPARE(QDir(dialog->directory()).canonicalPath(),
             QDir(hasPictures ? home.filePath("Pictures") : home.path()).canonicalPath());
    dialog->reject();
    QTRY_COMPARE(canceled.count(), 1);

    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

QTEST_MAIN(tst_gallery)
#include "tst_gallery.moc"
