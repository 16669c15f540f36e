#include "amf0.h"
#include "amfvalue.h"
#include "sharedobject.h"
#include "usersentry.h"

#include <QTest>

#include <limits>

using rtmp::AmfText;
using rtmp::AmfValue;

// Test columns and QFETCH handle their cells through Qt's meta-type system, so AmfValue has to be
// known to it.
Q_DECLARE_METATYPE(rtmp::AmfValue)

class tst_usersEntry : public QObject {
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void entriesKeepSlotOrder();
    void hugeArrays();
};

namespace {
AmfValue array(rtmp::AmfValueList items) {
    return AmfValue::strictArray(std::move(items));
}
AmfValue ecma(rtmp::AmfPropertyList properties, qint64 countHint = -1) {
    return AmfValue::ecmaArray(std::move(properties), countHint);
}
// A value as it comes off the wire.
AmfValue wire(const QByteArray &hex) {
    return rtmp::Amf0Decoder::decode(QByteArray::fromHex(hex))
        .value_or(AmfValue(QStringLiteral("bad")));
}
// AMF3 text: its length shifted, the low bit set, then its bytes.
QByteArray amf3Text(const QByteArray &text) {
    return QByteArray(1, char(0x06)) + QByteArray(1, char(text.size() << 1 | 1)) + text;
}
} // namespace

void tst_usersEntry::shapes_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("age");

    QTest::newRow("texts") << array({"12", "@anna", "DonnaC", "25"}) << true << "12"
                           << "@anna"
                           << "DonnaC"
                           << "25";
    QTest::newRow("numbers") << array({7, "@bob", "Uomo", 31}) << true << "7"
                             << "@bob"
                             << "Uomo"
                             << "31";
    QTest::newRow("extra elements") << array({1, "@c", "Coppia", "40", true, "x"}) << true << "1"
                                    << "@c"
                                    << "Coppia"
                                    << "40";
    QTest::newRow("age not a scalar") << array({1, "@d", "Uomo", AmfValue::object()}) << true << "1"
                                      << "@d"
                                      << "Uomo"
                                      << "";
    QTest::newRow("infinite id") << array({std::numeric_limits<double>::infinity(), "@e", "Uomo",
                                           "20"})
                                 << true << ""
                                 << "@e"
                                 << "Uomo"
                                 << "20";
    QTest::newRow("huge age") << array({1, "@f", "Uomo", 1e308}) << true << "1"
                              << "@f"
                              << "Uomo"
                              << "1e+308";
    QTest::newRow("two fields") << array({1, "@g"}) << false << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("not an array") << AmfValue("@h") << false << ""
                                  << ""
                                  << ""
                                  << "";
    // Other AMF array kinds: ECMA arrays by their index keys, whatever their order, their count
    // or their other keys; AMF3 arrays behind the AMF0 switch.
    QTest::newRow("ecma array") << ecma({{"0", "12"}, {"1", "@anna"}, {"2", "DonnaC"}, {"3", 25}})
                                << true << "12"
                                << "@anna"
                                << "DonnaC"
                                << "25";
    QTest::newRow("ecma array, keys reversed, count 0")
        << ecma({{"3", "25"}, {"2", "DonnaC"}, {"1", "@anna"}, {"0", 12}}, 0) << true << "12"
        << "@anna"
        << "DonnaC"
        << "25";
    QTest::newRow("ecma array, named keys and a repeated index") << ecma({{"nick", "@x"},
                                                                          {"1", "@anna"},
                                                                          {"0", "12"},
                                                                          {"1", "@other"},
                                                                          {"2", "Uomo"},
                                                                          {"3", "30"},
                                                                          {"4", "extra"}})
                                                                 << true << "12"
                                                                 << "@anna"
                                                                 << "Uomo"
                                                                 << "30";
    QTest::newRow("ecma array on the wire")
        << wire("08000000040001300200023132000131020005" + QByteArray("@anna").toHex() +
                "000132020005556f6d6f43" + "0001330200023235" + "000009")
        << true << "12"
        << "@anna"
        << "UomoC"
        << "25";
    QTest::newRow("amf3 dense array")
        << wire("11"
                "09"
                "09"
                "01" +
                (amf3Text("7") + amf3Text("@bob") + amf3Text("Uomo") + amf3Text("31")).toHex())
        << true << "7"
        << "@bob"
        << "Uomo"
        << "31";
    QTest::newRow("amf3 mixed array")
        << wire("1109090378060101" +
                (amf3Text("7") + amf3Text("@bob") + amf3Text("Uomo") + amf3Text("31")).toHex())
        << true << "7"
        << "@bob"
        << "Uomo"
        << "31";
    QTest::newRow("ecma array with a gap")
        << ecma({{"0", "12"}, {"1", "@anna"}, {"3", "DonnaC"}, {"4", "25"}}) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("ecma array, padded index keys")
        << ecma({{"0", "12"}, {"01", "@anna"}, {"2", "DonnaC"}, {"3", "25"}}) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("object with index keys")
        << AmfValue::object({{"0", "12"}, {"1", "@anna"}, {"2", "DonnaC"}, {"3", "25"}}) << false
        << ""
        << ""
        << ""
        << "";
    // Every field is bounded before it is kept.
    QTest::newRow("1 MB nick") << array({1, "@" + QString(1 << 20, 'n'), "Uomo", "20"}) << false
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("10000-character status")
        << array({1, "@j", QString(10000, 'U'), "20"}) << false << ""
        << ""
        << ""
        << "";
    QTest::newRow("1 MB age is cut")
        << array({1, "@k", "Uomo", QString(1 << 20, '9')}) << true << "1"
        << "@k"
        << "Uomo"
        << QString(16, '9');
    QTest::newRow("1 MB id") << array({QString(1 << 20, '1'), "@l", "Uomo", "20"}) << false << ""
                             << ""
                             << ""
                             << "";
    QTest::newRow("a nick of line breaks is one line")
        << array({1, "@a\r\n" + QString(QChar(0x2028)) + "<br>b", "Uomo", "2\n0"}) << true << "1"
        << "@a    b"
        << "Uomo"
        << "2 0";
    QTest::newRow("empty ecma array") << AmfValue::ecmaArray() << false << ""
                                      << ""
                                      << ""
                                      << "";
    QTest::newRow("nick a number") << array({1, 5, "Uomo", "20"}) << false << ""
                                   << ""
                                   << ""
                                   << "";
    QTest::newRow("empty nick") << array({1, "", "Uomo", "20"}) << false << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("status missing") << array({1, "@i", AmfValue(), "20"}) << false << ""
                                    << ""
                                    << ""
                                    << "";
}

void tst_usersEntry::shapes() {
    QFETCH(AmfValue, value);
    QFETCH(bool, read);
    const std::optional<usersEntry> entry = readUsersEntry(value);
    QCOMPARE(entry.has_value(), read);
    // The comparison above has passed, so no entry is the expected result here, and its fields
    // must not be read.
    if (!entry)
        return;
    QTEST(entry->id, "id");
    QTEST(entry->nick, "nick");
    QTEST(entry->status, "status");
    QTEST(entry->age, "age");
}

// The nicks run against the alphabet, so sorting by nick would fail the test. The slot holding
// plain text is dropped, which leaves 2 entries out of 3.
void tst_usersEntry::entriesKeepSlotOrder() {
    const QList<rtmp::SharedObjectSlot> data{
        {"b", array({2, "@zeta", "Uomo", "30"})},
        {"a", AmfValue("broken")},
        {"c", array({3, "@alfa", "DonnaC", "22"})},
    };
    const QList<usersEntry> entries = readUsersEntries(data);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).nick, QStringLiteral("@zeta"));
    QCOMPARE(entries.at(1).nick, QStringLiteral("@alfa"));
}

// A slot of a million elements, strict or ECMA, reads its first four and nothing else.
void tst_usersEntry::hugeArrays() {
    rtmp::AmfValueList items{1, "@m", "Uomo", "20"};
    rtmp::AmfPropertyList properties;
    for (int i = 0; i < 4; ++i)
        properties.append({AmfText(QString::number(i)), items.at(i)});
    const AmfValue filler(QString(1 << 10, 'x'));
    for (int i = 4; i < 1000000; ++i) {
        items.append(filler);
        properties.append({AmfText(QString::number(i)), filler});
    }
    for (const AmfValue &value : {array(items), ecma(properties)}) {
        const std::optional<usersEntry> entry = readUsersEntry(value);
        QVERIFY(entry);
        QCOMPARE(entry->nick, QStringLiteral("@m"));
        QCOMPARE(entry->age, QStringLiteral("20"));
    }
}

QTEST_GUILESS_MAIN(tst_usersEntry)
#include "tst_usersentry.moc"
