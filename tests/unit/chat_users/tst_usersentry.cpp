/*
 * Checks how the value of a "users" slot becomes a usersEntry, first one value at a time and then
 * over a whole snapshot. Each row of shapes_data pairs a value with the outcome expected from
 * readUsersEntry, and shapes replays the rows, comparing the four text fields where an entry is
 * expected. entriesKeepSlotOrder passes several slots to readUsersEntries to see which survive and
 * in what order.
 */
#include "amfvalue.h"
#include "sharedobject.h"
#include "usersentry.h"

#include <QTest>

#include <limits>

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
};

namespace {
AmfValue array(rtmp::AmfValueList items) {
    return AmfValue::strictArray(std::move(items));
}
} // namespace

// Rows that expect a refusal still carry four empty strings, because QTest wants a cell for each
// column; shapes returns before reading them.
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
    // An object as age empties that field alone, whereas a wrong nick or status below refuses the
    // whole entry.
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
    // 1e308 is huge but finite, so it keeps a text form, unlike the infinite id above, which
    // becomes empty.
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
    QTest::newRow("ecma array") << AmfValue::ecmaArray() << false << ""
                                << ""
                                << ""
                                << "";
    // A number is accepted as id or age but not as nick: 5 is refused here, not turned into "5".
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

QTEST_GUILESS_MAIN(tst_usersEntry)
#include "tst_usersentry.moc"
