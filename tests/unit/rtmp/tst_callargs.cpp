/*
 * Checks how script call arguments are read, matched against declared kinds and dispatched to
 * named handlers, and how stream addresses are split into parts. Each data-driven test pairs a
 * `_data` slot, which Qt Test runs first to fill the rows, with a slot of the same base name that
 * fetches one row at a time. Reading is lenient and converts between types, while the kind check
 * in front of a handler is strict, so the two groups of expectations differ on purpose. The
 * address rows share one set of columns, and their later columns count only for valid input.
 */
#include "callbacktarget.h"
#include "rtmpurl.h"

#include <QTest>

using namespace rtmp;
using Kind = CallbackTarget::ArgKind;

class TestCallArgs : public QObject {
    Q_OBJECT
private slots:
    void tolerantReads();
    void argumentKinds_data();
    void argumentKinds();
    void handlerMayRemoveItself();
    void urls_data();
    void urls();
};

void TestCallArgs::tolerantReads() {
    AmfValue ecma = AmfValue::ecmaArray();
    // The keys go in as "1" then "0", so `texts(4)` giving a, b shows that numeric keys set the
    // order, not insertion. The entry "x" has no index and must drop out.
    ecma.appendProperty("1", "b");
    ecma.appendProperty("0", "a");
    ecma.appendProperty("x", "ignored");
    const CallArgs args({AmfValue("testo"), AmfValue(42), AmfValue(true),
                         AmfValue::strictArray({AmfValue("@ann"), AmfValue(7), AmfValue::null()}),
                         ecma, AmfValue::null(), AmfValue(0.5)});
    QCOMPARE(args.text(0), QStringLiteral("testo"));
    QCOMPARE(args.text(1), QStringLiteral("42"));
    QCOMPARE(args.text(2), QStringLiteral("true"));
    // Null and an index past the end both read as a null string, so a handler can ask for an
    // optional argument without checking the count first.
    QCOMPARE(args.text(5), QString());
    QCOMPARE(args.text(6), QStringLiteral("0.5"));
    QCOMPARE(args.text(99), QString());
    // A null element keeps its place as an empty string; dropping it would shift the positions of
    // later elements.
    QCOMPARE(args.texts(3), QStringList({"@ann", "7", ""}));
    QCOMPARE(args.texts(4), QStringList({"a", "b"}));
    // A lone text is read as a one-element list, but a lone number is not: `texts(1)` below stays
    // empty.
    QCOMPARE(args.texts(0), QStringList({"testo"}));
    QCOMPARE(args.texts(1), QStringList());
    QCOMPARE(args.texts(99), QStringList());
    QVERIFY(args.boolean(2));
    // A nonzero number counts as true, while text does not, even when it isn't empty.
    QVERIFY(args.boolean(1));
    QVERIFY(!args.boolean(0));
    QVERIFY(!args.boolean(99));
    QCOMPARE(args.number(1), 42.0);
    // The second argument is the fallback for a value that cannot be read as a number; here the
    // text "testo" yields -1.
    QCOMPARE(args.number(0, -1), -1.0);
}

void TestCallArgs::argumentKinds_data() {
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<AmfValueList>("values");
    QTest::addColumn<bool>("called");
    // Kinds travel through the table as plain ints, because `QList<int>` needs no extra
    // registration as a column type, and are cast back in `argumentKinds()`.
    const QList<int> textBool = {int(Kind::Text), int(Kind::Boolean)};
    QTest::newRow("match") << textBool << AmfValueList{AmfValue("r"), AmfValue(false)} << true;
    // Surplus arguments are allowed, so the declared kinds are a minimum prefix, not an exact
    // signature.
    QTest::newRow("extra arguments")
        << textBool << AmfValueList{AmfValue("r"), AmfValue(true), AmfValue(1)} << true;
    QTest::newRow("missing") << textBool << AmfValueList{AmfValue("r")} << false;
    // `text()` would turn 1 into "1", yet the kind check refuses it: conversion applies to
    // reading, not to matching.
    QTest::newRow("number for text")
        << textBool << AmfValueList{AmfValue(1), AmfValue(true)} << false;
    QTest::newRow("null for boolean")
        << textBool << AmfValueList{AmfValue("r"), AmfValue::null()} << false;
    QTest::newRow("ecma array") << QList<int>{int(Kind::TextArray)}
                                << AmfValueList{AmfValue::ecmaArray()} << true;
    QTest::newRow("object for array")
        << QList<int>{int(Kind::TextArray)} << AmfValueList{AmfValue::object()} << false;
    QTest::newRow("any needs a value") << QList<int>{int(Kind::Any)} << AmfValueList{} << false;
    QTest::newRow("no kinds") << QList<int>{} << AmfValueList{} << true;
}

void TestCallArgs::argumentKinds() {
    QFETCH(QList<int>, kinds);
    QFETCH(AmfValueList, values);
    QFETCH(bool, called);
    QList<Kind> k;
    for (int v : kinds)
        k.append(Kind(v));
    CallbackTarget target;
    int calls = 0;
    target.setHandler("m", k, [&](const CallArgs &) { ++calls; });
    QCOMPARE(target.invoke("m", values), called);
    // A refused call must leave the handler untouched, so the counter is checked as well as the
    // return value.
    QCOMPARE(calls, called ? 1 : 0);
    // An unregistered name gives false even in rows whose values match the kinds.
    QVERIFY(!target.invoke("other", values));
}

void TestCallArgs::handlerMayRemoveItself() {
    CallbackTarget target;
    QString seen;
    target.setHandler("once", [&](const CallArgs &a) {
        // Clearing destroys the registration while its own lambda is running. The next line still
        // uses the captured references, so `invoke()` has to keep the callable alive until it
        // returns.
        target.clear();
        seen = a.text(0); // the handler's captures are still alive here
    });
    QVERIFY(target.invoke("once", {AmfValue("x")}));
    QCOMPARE(seen, QStringLiteral("x"));
    QVERIFY(!target.hasHandler("once"));
}

void TestCallArgs::urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("instance");
    QTest::addColumn<QString>("tcUrl");
    QTest::newRow("room") << "rtmp://127.0.0.1:1935/videozorvelchat/I_3_Zorvel_" << true
                          << "127.0.0.1" << 1935 << "videozorvelchat"
                          << "I_3_Zorvel_"
                          << "rtmp://127.0.0.1:1935/videozorvelchat/I_3_Zorvel_";
    QTest::newRow("default port, trailing slash")
        << "rtmp://chat.example/videozorvel/" << true << "chat.example" << 1935 << "videozorvel"
        << ""
        << "rtmp://chat.example/videozorvel";
    // An upper-case scheme is accepted and kept as written in `tcUrl`. The port falls back to 443
    // here, against 1935 for plain rtmp, and everything after the app, "a/b", is the instance.
    QTest::newRow("rtmps") << "RTMPS://h/app/a/b" << true << "h" << 443 << "app"
                           << "a/b"
                           << "RTMPS://h/app/a/b";
    // The brackets belong to the address syntax: `host()` drops them, while `tcUrl()` keeps them.
    QTest::newRow("ipv6") << "rtmp://[::1]:19350/app" << true << "::1" << 19350 << "app"
                          << ""
                          << "rtmp://[::1]:19350/app";
    QTest::newRow("no app") << "rtmp://h:1935" << false << "" << 0 << ""
                            << ""
                            << "";
    QTest::newRow("empty app") << "rtmp://h//x" << false << "" << 0 << ""
                               << ""
                               << "";
    // 99999 doesn't fit a 16-bit port, whose highest value is 65535, so the whole address is
    // refused instead of the number being truncated.
    QTest::newRow("bad port") << "rtmp://h:99999/app" << false << "" << 0 << ""
                              << ""
                              << "";
    QTest::newRow("empty port") << "rtmp://h:/app" << false << "" << 0 << ""
                                << ""
                                << "";
    QTest::newRow("no host") << "rtmp://:1935/app" << false << "" << 0 << ""
                             << ""
                             << "";
    QTest::newRow("other scheme") << "http://h/app" << false << "" << 0 << ""
                                  << ""
                                  << "";
}

void TestCallArgs::urls() {
    QFETCH(QString, url);
    QFETCH(bool, valid);
    const RtmpUrl u = RtmpUrl::parse(url);
    QCOMPARE(u.isValid(), valid);
    // Invalid rows hold placeholders in the remaining columns, so the getters are not compared for
    // them.
    if (!valid)
        return;
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, app);
    QFETCH(QString, instance);
    QFETCH(QString, tcUrl);
    QCOMPARE(u.host(), host);
    QCOMPARE(int(u.port()), port);
    QCOMPARE(u.app(), app);
    QCOMPARE(u.instance(), instance);
    QCOMPARE(u.tcUrl(), tcUrl);
    // The slash appears only with an instance: "app" and "a/b" give "app/a/b", while an empty
    // instance gives "app" alone.
    QCOMPARE(u.appPath(), instance.isEmpty() ? app : app + "/" + instance);
}

QTEST_APPLESS_MAIN(TestCallArgs)
#include "tst_callargs.moc"
