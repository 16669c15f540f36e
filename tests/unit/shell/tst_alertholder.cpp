#include "alertholder.h"

#include <QTest>

#include <memory>
#include <vector>

namespace {

struct FakeDialog : alertDialog {
    QString msg, title;
    bool button = false;
    int inits = 0;
    int raises = 0;
    void init(const QString &_msg, const QString &tit, bool b) override {
        msg = _msg;
        title = tit;
        button = b;
        ++inits;
    }
    void move_to_top() override { ++raises; }
};

struct FakeHost : alertHost {
    std::vector<std::unique_ptr<FakeDialog>> shown;
    int created = 0;
    alertDialog *createAlert() override {
        ++created;
        shown.push_back(std::make_unique<FakeDialog>());
        return shown.back().get();
    }
    void removeAlert(alertDialog *dialog) override {
        std::erase_if(shown, [dialog](const auto &d) { return d.get() == dialog; });
    }
    FakeDialog *only() const { return shown.size() == 1 ? shown.front().get() : nullptr; }
};

} // namespace

class tst_alertholder : public QObject {
    Q_OBJECT

private slots:
    void secondCallReusesTheDialog();
    void waitThenErrorLeavesOneClosableDialog();
    void mycloseRemovesAndNextCallCreatesAgain();
    void withoutHostNothingIsShown();
};

void tst_alertholder::secondCallReusesTheDialog() {
    FakeHost host;
    alertHolder u;
    u.setAlertHost(&host);
    u.alertWindow("primo", "Avviso", true);
    u.alertWindow("secondo", "Abuso", false);
    QVERIFY(host.only());
    QCOMPARE(host.created, 1);
    QCOMPARE(u.newalert(), host.only());
    QCOMPARE(host.only()->msg, QStringLiteral("secondo"));
    QCOMPARE(host.only()->title, QStringLiteral("Abuso"));
    QCOMPARE(host.only()->button, false);
    // Raised on every call, so a screen added in between cannot keep it hidden.
    QCOMPARE(host.only()->raises, 2);
}

void tst_alertholder::waitThenErrorLeavesOneClosableDialog() {
    FakeHost host;
    alertHolder u;
    u.setAlertHost(&host);
    u.alertWindow("\nAttendere connessione in corso. Stiamo verificando i nick presenti...",
                  "CONNESSIONE IN CORSO", false);
    QVERIFY(host.only() && !host.only()->button);
    u.alertWindow("Errore di connessione al server chat\nUsa un altro username o prova tra "
                  "qualche minuto",
                  "Errore", true);
    QVERIFY(host.only());
    QVERIFY(host.only()->button);
    QCOMPARE(host.only()->title, QStringLiteral("Errore"));
}

void tst_alertholder::mycloseRemovesAndNextCallCreatesAgain() {
    FakeHost host;
    alertHolder u;
    u.setAlertHost(&host);

    u.myclose(); // nothing open: nothing happens
    QCOMPARE(host.created, 0);
    QVERIFY(!u.newalert());

    u.alertWindow("m", "CONNESSIONE IN CORSO", false);
    u.myclose();
    QVERIFY(host.shown.empty());
    QVERIFY(!u.newalert());
    u.myclose();
    QVERIFY(host.shown.empty());

    u.alertWindow("m2", "Errore", true);
    QCOMPARE(host.created, 2);
    QVERIFY(host.only());
    QCOMPARE(host.only()->inits, 1);
}

void tst_alertholder::withoutHostNothingIsShown() {
    alertHolder chatScreenInstance;
    chatScreenInstance.alertWindow("m", "Errore", true);
    QVERIFY(!chatScreenInstance.newalert());
    chatScreenInstance.myclose();
}

QTEST_GUILESS_MAIN(tst_alertholder)
#include "tst_alertholder.moc"
