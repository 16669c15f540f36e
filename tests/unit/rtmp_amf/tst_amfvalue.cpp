/*
 * Checks how an AmfValue is built, read, compared, copied and printed. Five of the tests are table
 * driven: a _data slot declares columns and adds rows, and the test slot of the same name runs
 * once per row, reading the columns by name with QFETCH. The column names and types in each pair
 * must therefore match. The other tests build their values inline and share nothing between them,
 * so they can run in any order.
 */
#include "amftestsupport.h"
#include "amfvalue.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace rtmp;

// Qt Test calls the private slots as test functions and pairs a slot with its _data twin by name.
// Renaming one of a pair without the other leaves the test without its rows.
class tst_AmfValue : public QObject {
    Q_OBJECT

private slots:
    // Qt Test does not run a _data slot as a test of its own, only to fill the table first.
    void tolerantAccessors_data();
    void tolerantAccessors();
    void toInt_data();
    void toInt();
    void propertyLookup();
    void equality_data();
    void equality();
    void copiesAreIndependent();
    void assignmentFromOwnParts();
    void longTextsOutliveTheirSource();
    void building();
    void debugString_data();
    void debugString();
    void dates();
};

void tst_AmfValue::tolerantAccessors_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<qsizetype>("size");
    // Defaults asked for: number -7, flag true.
    QTest::newRow("undefined") << AmfValue() << "" << -7.0 << true << qsizetype(0);
    // A null value reads like an undefined one through these accessors; equality_data() has the
    // row that tells the two apart.
    QTest::newRow("null") << AmfValue(nullptr) << "" << -7.0 << true << qsizetype(0);
    QTest::newRow("false") << AmfValue(false) << "" << -7.0 << false << qsizetype(0);
    QTest::newRow("number") << AmfValue(2.5) << "" << 2.5 << true << qsizetype(0);
    // Text is not parsed as a number: "12" keeps its text but still yields the default -7. size()
    // is 0 because it counts elements or properties, not characters.
    QTest::newRow("string") << AmfValue("12") << "12" << -7.0 << true << qsizetype(0);
    QTest::newRow("xml is not a string")
        << AmfValue::xmlDocument("<a/>") << "" << -7.0 << true << qsizetype(0);
    QTest::newRow("object") << AmfValue::object({{"a", 1}}) << "" << -7.0 << true << qsizetype(1);
    // Objects and ecma arrays report their number of properties as size, strict arrays their
    // number of elements.
    QTest::newRow("ecma") << AmfValue::ecmaArray({{"a", 1}, {"b", 2}}) << "" << -7.0 << true
                          << qsizetype(2);
    QTest::newRow("array") << AmfValue::strictArray({"a", "b", "c"}) << "" << -7.0 << true
                           << qsizetype(3);
    QTest::newRow("date") << AmfValue::date(5) << "" << -7.0 << true << qsizetype(0);
}

void tst_AmfValue::tolerantAccessors() {
    QFETCH(AmfValue, value);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(bool, flag);
    QFETCH(qsizetype, size);
    QCOMPARE(value.toString(), text);
    // The defaults differ from zero and false, so a fallback to the caller's default cannot be
    // mistaken for a zeroed result. The number 2.5 must come back as itself, and the other rows as
    // -7.
    QCOMPARE(value.toNumber(-7), number);
    QCOMPARE(value.toBool(true), flag);
    QCOMPARE(value.size(), size);
    // Asking past what is there gives undefined, whatever the value.
    QVERIFY(value.property("missing").isUndefined());
    QVERIFY(value.item(-1).isUndefined());
    // Both ends are probed: -1 lies before the first element and size is one past the last. For
    // the three-element array this asks for item(3), while the valid indexes are 0 to 2.
    QVERIFY(value.item(size).isUndefined());
    // Lookups can be chained without checks in between, since an undefined result answers further
    // lookups with undefined. No row has more than three elements, so index 3 is absent in each of
    // them.
    QVERIFY(value.item(3).property("x").item(0).isUndefined());
    // items() is filled for strict arrays only and properties() only for kinds with names. The
    // same size column therefore serves both checks, with 0 expected for the kind that does not
    // apply.
    QCOMPARE(value.items().size(), value.isStrictArray() ? size : 0);
    QCOMPARE(value.properties().size(), value.hasProperties() ? size : 0);
}

void tst_AmfValue::toInt_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<int>("result");
    QTest::newRow("integer") << AmfValue(-3.0) << -3;
    // A fraction is refused, not rounded: 2.5 gives the default 99, neither 2 nor 3.
    QTest::newRow("fraction") << AmfValue(2.5) << 99;
    QTest::newRow("int max") << AmfValue(2147483647.0) << 2147483647;
    // One above the largest int. A double holds this number exactly, so the limit is tested at the
    // precise step where the default takes over.
    QTest::newRow("past int max") << AmfValue(2147483648.0) << 99;
    // The literal 2147483648 does not fit an int, so the minus sign is applied to a long long and
    // the result is then narrowed. The lowest int itself is accepted.
    QTest::newRow("int min") << AmfValue(-2147483648.0) << int(-2147483648LL);
    // Converting NaN or infinity to int is undefined behaviour in C++, so these must be turned
    // away before any cast.
    QTest::newRow("nan") << AmfValue(std::numeric_limits<double>::quiet_NaN()) << 99;
    QTest::newRow("infinity") << AmfValue(std::numeric_limits<double>::infinity()) << 99;
    QTest::newRow("numeric string") << AmfValue("4") << 99;
    QTest::newRow("boolean") << AmfValue(true) << 99;
}

void tst_AmfValue::toInt() {
    QFETCH(AmfValue, value);
    QFETCH(int, result);
    // The default 99 equals none of the numbers stored in the rows, so a result of 99 can only be
    // the fallback.
    QCOMPARE(value.toInt(99), result);
}

void tst_AmfValue::propertyLookup() {
    // The list keeps duplicates and allows an empty name, and both matter below: the second "nick"
    // must stay hidden from lookup, and "" must be found as an ordinary key.
    const AmfValue o =
        AmfValue::object({{"nick", "@a"}, {"citt\u00e0", 1}, {"nick", "@second"}, {"", "blank"}});
    QCOMPARE(o.property("nick").toString(), QStringLiteral("@a")); // the first of duplicates
    QCOMPARE(o.property(QStringLiteral("nick")).toString(), QStringLiteral("@a"));
    QCOMPARE(o.property(QLatin1StringView("nick")).toString(), QStringLiteral("@a"));
    // One name is asked for in three encodings. The accented letter is one UTF-16 unit here, one
    // Latin-1 byte in the next call and two UTF-8 bytes in the one after, so comparing raw bytes
    // or lengths would miss matches.
    QCOMPARE(o.property(u"citt\u00e0").toInt(), 1);
    QCOMPARE(o.property(QLatin1StringView("citt\xe0")).toInt(), 1);
    QCOMPARE(o.property("citt\u00e0").toInt(), 1);
    QCOMPARE(o["nick"].toString(), QStringLiteral("@a"));
    QCOMPARE(o.property("").toString(), QStringLiteral("blank"));
    QVERIFY(!o.hasProperty("Nick"));
    // A prefix is no match: the whole name has to agree, and so does its case.
    QVERIFY(!o.hasProperty("nic"));
    QVERIFY(o.hasProperty(u"nick"));
    // Names are keys of objects only, never of arrays.
    QVERIFY(AmfValue::strictArray({"a"}).property("0").isUndefined());
}

void tst_AmfValue::equality_data() {
    QTest::addColumn<AmfValue>("a");
    QTest::addColumn<AmfValue>("b");
    QTest::addColumn<bool>("equal");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("undefined is not null") << AmfValue() << AmfValue(nullptr) << false;
    QTest::newRow("int and double") << AmfValue(1) << AmfValue(1.0) << true;
    // Unlike a plain double comparison, where NaN differs from itself, two NaN values count as
    // equal here.
    QTest::newRow("nan equals nan") << AmfValue(nan) << AmfValue(nan) << true;
    QTest::newRow("true is not 1") << AmfValue(true) << AmfValue(1) << false;
    QTest::newRow("QString and utf-8")
        << AmfValue(QStringLiteral("\u00e9")) << AmfValue("\u00e9") << true;
    QTest::newRow("string is not xml")
        << AmfValue("<a/>") << AmfValue::xmlDocument("<a/>") << false;
    QTest::newRow("object is not ecma")
        << AmfValue::object({{"a", 1}}) << AmfValue::ecmaArray({{"a", 1}}) << false;
    // The second argument is the array's count hint. It has no say in equality, yet
    // debugString_data() shows that it is printed.
    QTest::newRow("ecma hint not compared")
        << AmfValue::ecmaArray({{"a", 1}}, 7) << AmfValue::ecmaArray({{"a", 1}}) << true;
    // Properties are compared as a sequence, so the same pairs in another order make a different
    // object.
    QTest::newRow("order matters") << AmfValue::object({{"a", 1}, {"b", 2}})
                                   << AmfValue::object({{"b", 2}, {"a", 1}}) << false;
    QTest::newRow("class names differ")
        << AmfValue::typedObject("A") << AmfValue::typedObject("B") << false;
    QTest::newRow("typed is not anonymous")
        << AmfValue::typedObject("A") << AmfValue::object() << false;
    // The instants are equal and only the timezone differs, 60 against the default, so the
    // timezone takes part in the comparison.
    QTest::newRow("dates with timezones") << AmfValue::date(1, 60) << AmfValue::date(1) << false;
    QTest::newRow("nested") << AmfValue::strictArray({AmfValue::object({{"x", "y"}})})
                            << AmfValue::strictArray({AmfValue::object({{"x", "y"}})}) << true;
    QTest::newRow("nested differs")
        << AmfValue::strictArray({AmfValue::object({{"x", "y"}})})
        << AmfValue::strictArray({AmfValue::object({{"x", "z"}})}) << false;
    QTest::newRow("bytes") << AmfValue::byteArray("ab") << AmfValue("ab") << false;
}

void tst_AmfValue::equality() {
    QFETCH(AmfValue, a);
    QFETCH(AmfValue, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Each row is checked in both directions, and != as the exact opposite of ==, so a rule that
    // looks at only one operand's kind would show.
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
}

void tst_AmfValue::copiesAreIndependent() {
    const AmfValue original = AmfValue::object({{"list", AmfValue::strictArray({1, 2})}});
    AmfValue copy = original;
    QCOMPARE(copy, original);
    // Changing the copy must not reach the original, neither by replacing a nested value nor by
    // adding a property.
    copy.setProperty("list", AmfValue::strictArray({3}));
    copy.appendProperty("extra", true);
    QCOMPARE(original, AmfValue::object({{"list", AmfValue::strictArray({1, 2})}}));
    QCOMPARE(copy.property("list"), AmfValue::strictArray({3}));

    // The nested list is taken out by value and then grown: it goes from 2 to 3 elements while the
    // one inside the original stays at 2.
    AmfValue list = original.property("list");
    list.append("three");
    QCOMPARE(list.size(), 3);
    QCOMPARE(original.property("list").size(), 2);
}

void tst_AmfValue::assignmentFromOwnParts() {
    // The right-hand side lives inside the left one, which the assignment replaces.
    const QString longText(100, u'L');
    AmfValue v = AmfValue::strictArray({AmfValue::typedObject("T", {{"s", longText}}), 2});
    // item(0) refers to an element owned by v. The assignment has to secure that element before it
    // lets go of the old array, or it would read freed memory.
    v = v.item(0);
    QCOMPARE(v, AmfValue::typedObject("T", {{"s", longText}}));
    // The same hazard with a move: the text is taken out of an object that the assignment then
    // destroys. The cast is needed because property() gives read-only access.
    v = std::move(const_cast<AmfValue &>(v.property("s")));
    QCOMPARE(v.toString(), longText);
    // Assigning through a reference makes this a true self-assignment without writing v = v, which
    // some compilers warn about.
    const AmfValue &same = v;
    v = same;
    QCOMPARE(v.toString(), longText);

    AmfText text(longText);
    const AmfText &sameText = text;
    text = sameText;
    QCOMPARE(text.toString(), longText);
    AmfText moved = std::move(text);
    // The moved-from text has to be empty, so tests and callers can rely on that state instead of
    // an unspecified one.
    QVERIFY(text.isEmpty());
    QCOMPARE(moved.toString(), longText);
}

void tst_AmfValue::longTextsOutliveTheirSource() {
    // A long text made from a buffer keeps it; short ones are copies.
    AmfValue shortText, longText, className;
    {
        QByteArray bytes = QByteArray(40, 'x') + "tail";
        // The two numbers are offset and length: the 40 'x' bytes come first, so offset 40 with
        // length 4 selects "tail".
        shortText = AmfValue(AmfText::fromShared(bytes, 40, 4));
        longText = AmfValue(AmfText::fromShared(bytes, 0, 44));
        className = AmfValue::typedObject(AmfText::fromShared(bytes, 0, 40));
        // Overwriting the array and then leaving the scope removes the source in two ways. A text
        // that merely pointed into the buffer without holding it would now read 'y' or freed
        // memory.
        bytes.fill('y');
    }
    QCOMPARE(shortText.toString(), QStringLiteral("tail"));
    QCOMPARE(longText.toUtf8(), QByteArray(40, 'x') + "tail");
    const AmfValue copy = className;
    QCOMPARE(copy.className(), QString(40, u'x'));
}

void tst_AmfValue::building() {
    AmfValue o = AmfValue::object();
    o.setProperty("a", 1);
    o.setProperty("b", 2);
    o.setProperty("a", 3);    // replaces in place
    o.appendProperty("a", 4); // a duplicate, on purpose
    // Traced: a=1 and b=2 are added, a becomes 3 in its old place, and the append adds a second a
    // at the end, giving a=3, b=2, a=4.
    QCOMPARE(o, AmfValue::object({{"a", 3}, {"b", 2}, {"a", 4}}));

    // Building calls on values of the wrong kind change nothing.
    AmfValue text("t");
    text.setProperty("a", 1);
    text.append(2);
    QCOMPARE(text, AmfValue("t"));
    AmfValue array = AmfValue::strictArray();
    array.setProperty("a", 1);
    // Only the append takes effect, because an array has no names; the result is a single null
    // element.
    array.append(AmfValue::null());
    QCOMPARE(array, AmfValue::strictArray({nullptr}));

    // Construction from a signed size type and from an unsigned int must both compile without a
    // cast and end up as numbers.
    const qsizetype size = 4;
    const uint port = 1935;
    QCOMPARE(AmfValue(size).toNumber(), 4.0);
    QCOMPARE(AmfValue(port).toInt(), 1935);
    QVERIFY(AmfValue(0).isNumber()); // not a null pointer
}

void tst_AmfValue::debugString_data() {
    QTest::addColumn<AmfValue>("value");
    // Undefined and null print as distinct words, whole numbers print without a decimal part, and
    // quotes and line breaks inside strings are escaped so that the output stays on one line.
    QTest::addColumn<QString>("text");
    QTest::newRow("scalars") << AmfValue::strictArray({AmfValue(), nullptr, true, 1.5, 3, "a\"b\n"})
                             << "[undefined, null, true, 1.5, 3, \"a\\\"b\\n\"]";
    QTest::newRow("object") << AmfValue::object({{"app", "chat"}, {"n", 1}})
                            << "{app: \"chat\", n: 1}";
    // The class name stands directly before the brace; an anonymous object starts with the brace
    // alone.
    QTest::newRow("typed") << AmfValue::typedObject("a.B", {{"x", 1}}) << "a.B{x: 1}";
    QTest::newRow("ecma") << AmfValue::ecmaArray({{"k", 1}}, 3) << "ecma(3){k: 1}";
    QTest::newRow("date") << AmfValue::date(0, 60) << "date(1970-01-01T00:00:00.000Z, tz 60)";
    QTest::newRow("others") << AmfValue::strictArray({AmfValue::xmlDocument("<a/>"),
                                                      AmfValue::byteArray("xyz"),
                                                      AmfValue::unsupported()})
                            << "[xml(\"<a/>\"), bytes(3), unsupported]";
    QTest::newRow("long text is cut")
        << AmfValue::fromUtf8(QByteArray(1000, 'x'))
        << QString(u'"' + QString(200, u'x') + u'"' + QStringLiteral("...(1000 bytes)"));
}

void tst_AmfValue::debugString() {
    QFETCH(AmfValue, value);
    QFETCH(QString, text);
    QCOMPARE(value.toDebugString(), text);
}

void tst_AmfValue::dates() {
    const QDateTime when = QDateTime::fromString("2024-02-29T12:34:56.789Z", Qt::ISODateWithMs);
    const AmfValue d = AmfValue::date(when);
    // The milliseconds are stored as a double, which represents integers of this size exactly, so
    // nothing is lost on the way back in the next check.
    QCOMPARE(d.dateMs(), double(when.toMSecsSinceEpoch()));
    QCOMPARE(d.toDateTime(), when);
    QVERIFY(!AmfValue::date(std::numeric_limits<double>::quiet_NaN()).toDateTime().isValid());
    // Neither NaN nor 1e300 can be expressed as a 64-bit millisecond count, so the result is an
    // invalid QDateTime instead of a wrapped one.
    QVERIFY(!AmfValue::date(1e300).toDateTime().isValid());
    // A plain number is not read as a timestamp.
    QVERIFY(!AmfValue(5).toDateTime().isValid());
}

// Runs without an application object, which suffices because no test here needs an event loop.
QTEST_APPLESS_MAIN(tst_AmfValue)
#include "tst_amfvalue.moc"
