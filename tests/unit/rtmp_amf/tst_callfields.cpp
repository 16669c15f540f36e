#include "amf0.h"
#include "callfields.h"

#include <QTest>

using rtmp::AmfValue;
using rtmp::CallField;
using rtmp::CallFields;

Q_DECLARE_METATYPE(rtmp::AmfValue)

// The one table every callback reads its fields through: texts are converted only as far as
// their caps, names past their caps refuse the call, lines are cut; arrays of every AMF kind
// are read by their first elements alone.
class tst_callfields : public QObject {
    Q_OBJECT

private slots:
    void boundedText_data();
    void boundedText();
    void fields_data();
    void fields();
    void arrayKinds_data();
    void arrayKinds();
    void hugeArraysReadOnlyTheirHead();
};

void tst_callfields::boundedText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("longer");
    const QString euro(QChar(0x20AC));
    const QString smile = QString::fromUcs4(U"\U0001F600");
    QTest::newRow("short") << "ciao" << 8 << "ciao" << false;
    QTest::newRow("at the cap") << "abcd" << 4 << "abcd" << false;
    QTest::newRow("ascii cut") << QString(1 << 20, 'x') << 5 << "xxxxx" << true;
    QTest::newRow("three-byte letters") << euro.repeated(100) << 3 << euro.repeated(3) << true;
    QTest::newRow("pairs fit") << smile.repeated(2) << 4 << smile.repeated(2) << false;
    QTest::newRow("a pair is never split") << smile.repeated(3) << 5 << smile.repeated(2) << true;
    QTest::newRow("mixed") << ("a" + euro + smile).repeated(1000) << 4 << "a" + euro + smile
                           << true;
}

void tst_callfields::boundedText() {
    QFETCH(QString, text);
    QFETCH(int, cap);
    const QByteArray utf8 = text.toUtf8();
    bool longer = false;
    QTEST(CallFields::boundedText(utf8, cap, &longer), "kept");
    QTEST(longer, "longer");
}

void tst_callfields::fields_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("size");
    const auto f = [](CallField field) { return int(field); };
    const QString mb(1 << 20, 'n');
    QTest::newRow("nick") << AmfValue("@anna") << f(CallField::Nick) << true << 5;
    QTest::newRow("nick at its cap")
        << AmfValue(QString(64, 'n')) << f(CallField::Nick) << true << 64;
    QTest::newRow("nick past its cap")
        << AmfValue(QString(65, 'n')) << f(CallField::Nick) << false << 0;
    QTest::newRow("1 MB nick") << AmfValue(mb) << f(CallField::Nick) << false << 0;
    QTest::newRow("nick, a number") << AmfValue(7) << f(CallField::Nick) << false << 0;
    QTest::newRow("10000-character status")
        << AmfValue(QString(10000, 'U')) << f(CallField::Status) << false << 0;
    QTest::newRow("1 MB room") << AmfValue(mb) << f(CallField::Room) << false << 0;
    QTest::newRow("age, a number") << AmfValue(25) << f(CallField::Age) << true << 2;
    QTest::newRow("age, an object") << AmfValue::object() << f(CallField::Age) << true << 0;
    QTest::newRow("1 MB age is cut") << AmfValue(mb) << f(CallField::Age) << true << 16;
    QTest::newRow("id, a huge number") << AmfValue(1e300) << f(CallField::Id) << true << 6;
    QTest::newRow("1 MB line is cut") << AmfValue(mb) << f(CallField::Line) << true << 8192;
    QTest::newRow("1 MB private line is cut")
        << AmfValue(mb) << f(CallField::PrivateLine) << true << 2048;
    QTest::newRow("1 MB text is cut") << AmfValue(mb) << f(CallField::Text) << true << 1024;
    QTest::newRow("line, a boolean") << AmfValue(true) << f(CallField::Line) << false << 0;
    QTest::newRow("unread, anything") << AmfValue::object() << f(CallField::Unread) << true << 0;
}

void tst_callfields::fields() {
    QFETCH(AmfValue, value);
    QFETCH(int, field);
    QFETCH(bool, read);
    const std::optional<QString> text = CallFields::read(value, CallField(field));
    QCOMPARE(text.has_value(), read);
    if (text)
        QTEST(int(text->size()), "size");
}

namespace {
AmfValue wire(const QByteArray &hex) {
    return rtmp::Amf0Decoder::decode(QByteArray::fromHex(hex)).value_or(AmfValue("bad"));
}
QByteArray amf0Text(const QByteArray &text) {
    return "02" + QByteArray::number(0x10000 + text.size(), 16).right(4) + text.toHex();
}
QByteArray key(const QByteArray &name) {
    return QByteArray::number(0x10000 + name.size(), 16).right(4) + name.toHex();
}
} // namespace

// Other AMF array kinds than the strict array a server of ours sends.
void tst_callfields::arrayKinds_data() {
    QTest::addColumn<AmfValue>("array");
    QTest::addColumn<QStringList>("fields"); // empty: refused
    const QByteArray a = amf0Text("@a"), line = amf0Text("ciao"), st = amf0Text("Uomo");
    QTest::newRow("strict array") << wire("0a00000003" + a + line + st)
                                  << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("strict array, more elements")
        << wire("0a00000005" + a + line + st + "0101" + "05") << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("ecma array") << wire("0800000003" + key("0") + a + key("1") + line + key("2") +
                                        st + "000009")
                                << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("ecma array, a false count, keys in any order")
        << wire("08ffffffff" + key("2") + st + key("x") + "05" + key("0") + a + key("1") + line +
                "000009")
        << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("ecma array, a repeated key: the first counts")
        << wire("0800000000" + key("0") + a + key("0") + amf0Text("@b") + key("1") + line +
                key("2") + st + "000009")
        << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("amf3 array") << wire("110907010605" + QByteArray("@a").toHex() + "0609" +
                                        QByteArray("ciao").toHex() + "0609" +
                                        QByteArray("Uomo").toHex())
                                << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("amf3 array with named entries")
        << wire("1109070378"
                "0401"
                "01"
                "0605" +
                QByteArray("@a").toHex() + "0609" + QByteArray("ciao").toHex() + "0609" +
                QByteArray("Uomo").toHex())
        << QStringList{"@a", "ciao", "Uomo"};
    QTest::newRow("ecma array with a gap")
        << wire("0800000003" + key("0") + a + key("2") + st + key("3") + st + "000009")
        << QStringList{};
    QTest::newRow("ecma array, keys with a sign or zeros")
        << wire("0800000003" + key("0") + a + key("+1") + line + key("02") + st + "000009")
        << QStringList{};
    QTest::newRow("object with index keys")
        << wire("03" + key("0") + a + key("1") + line + key("2") + st + "000009") << QStringList{};
    QTest::newRow("typed object with index keys")
        << wire("10" + key("Msg") + key("0") + a + key("1") + line + key("2") + st + "000009")
        << QStringList{};
    QTest::newRow("a text") << AmfValue("@a") << QStringList{};
    QTest::newRow("strict array, a number") << wire("0a00000003" + a +
                                                    "00"
                                                    "4000000000000000" +
                                                    st)
                                            << QStringList{};
    QTest::newRow("strict array, too short") << wire("0a00000002" + a + line) << QStringList{};
}

void tst_callfields::arrayKinds() {
    QFETCH(AmfValue, array);
    QFETCH(QStringList, fields);
    QVERIFY(!array.isString() || array.toString() != "bad");
    const std::optional<QStringList> read =
        CallFields::leading(array, {CallField::Nick, CallField::Line, CallField::Status});
    QCOMPARE(read.value_or(QStringList()), fields);
}

void tst_callfields::hugeArraysReadOnlyTheirHead() {
    rtmp::AmfValueList items{"@a", "ciao", "Uomo"};
    rtmp::AmfPropertyList properties;
    for (qsizetype i = 0; i < 3; ++i)
        properties.append({rtmp::AmfText(QString::number(i)), items.at(i)});
    // Past the head, elements no field could take: reading any of them would refuse the call.
    for (int i = 3; i < 1000000; ++i) {
        items.append(AmfValue::object());
        properties.append({rtmp::AmfText(QString::number(i)), AmfValue::object()});
    }
    const QStringList expected{"@a", "ciao", "Uomo"};
    for (const AmfValue &array : {AmfValue::strictArray(items), AmfValue::ecmaArray(properties)}) {
        QCOMPARE(CallFields::leading(array, {CallField::Nick, CallField::Line, CallField::Status})
                     .value_or(QStringList()),
                 expected);
    }
}

QTEST_GUILESS_MAIN(tst_callfields)
#include "tst_callfields.moc"
