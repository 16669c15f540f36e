/*
 * Checks the AMF3 wire format in both directions, with Amf3Decoder and Amf3Encoder held to exact
 * bytes written as hex. Most cases are table rows: Qt Test calls a _data() function first and then
 * runs the slot of the same name once per row. The remaining tests build longer inputs by hand to
 * show how the string, object and traits tables number their entries and when they start over.
 * Cut, malformed or reference-heavy input must end in an error text, not a value.
 */
#include "amf3.h"
#include "amftestsupport.h"

#include <QTest>

#include <limits>

using namespace rtmp;

namespace {

// The first byte is the length header, length << 1 with the low bit set for inline text: 0x43 is
// 67, so 33 bytes follow. A different name needs a new header.
const char *const arrayCollection =
    "43 666c65782e6d6573736167696e672e696f2e4172726179436f6c6c656374696f6e";
const char *const objectProxy = "3b 666c65782e6d6573736167696e672e696f2e4f626a65637450726f7879";

QByteArray withClass(const char *before, const char *className, const char *after) {
    return hex(before) + hex(className) + hex(after);
}

} // namespace

class tst_Amf3 : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void roundTrip_data();
    void roundTrip();
    void tablesLastForTheDecoder();
    void truncatedAtEveryCut();
    void malformed_data();
    void malformed();
    void referencesCannotMultiplyWork();
    void traitNamesCountAtEveryUse();
    void dictionaryKeysHeldToTheTextLimit();
};

// Headers keep flags in their low bits, so an inline length or count n shows up as n * 2 + 1 and a
// reference to index i as i * 2. "hello" therefore starts with 0b, which is 5 * 2 + 1.
void tst_Amf3::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AmfValue>("value");
    QTest::newRow("undefined") << hex("00") << AmfValue();
    QTest::newRow("null") << hex("01") << AmfValue::null();
    QTest::newRow("false") << hex("02") << AmfValue(false);
    QTest::newRow("true") << hex("03") << AmfValue(true);
    QTest::newRow("int 0") << hex("04 00") << AmfValue(0);
    QTest::newRow("int 127") << hex("04 7f") << AmfValue(127);
    QTest::newRow("int 128") << hex("04 81 00") << AmfValue(128);
    QTest::newRow("int 16383") << hex("04 ff 7f") << AmfValue(16383);
    QTest::newRow("int 16384") << hex("04 81 80 00") << AmfValue(16384);
    QTest::newRow("int 2097151") << hex("04 ff ff 7f") << AmfValue(2097151);
    QTest::newRow("int 2097152") << hex("04 80 c0 80 00") << AmfValue(2097152);
    QTest::newRow("int max") << hex("04 bf ff ff ff") << AmfValue(268435455);
    // Integers are 29-bit two's complement. All bits set is 536870911, less 2^29 gives -1. The
    // next row sets just the top bit: 268435456 - 536870912 = -268435456.
    QTest::newRow("int -1") << hex("04 ff ff ff ff") << AmfValue(-1);
    QTest::newRow("int min") << hex("04 c0 80 80 00") << AmfValue(-268435456);
    QTest::newRow("double") << hex("05 3ff8000000000000") << AmfValue(1.5);
    QTest::newRow("string") << hex("06 0b 68656c6c6f") << AmfValue("hello");
    QTest::newRow("empty string") << hex("06 01") << AmfValue("");
    QTest::newRow("xml document") << hex("07 09 3c612f3e") << AmfValue::xmlDocument("<a/>");
    QTest::newRow("xml") << hex("0b 09 3c612f3e") << AmfValue::xmlDocument("<a/>");
    QTest::newRow("date") << hex("08 01 3ff0000000000000") << AmfValue::date(1);
    // Header 07 means three dense elements. The 01 after it is an empty name, which closes the
    // named entries before the elements start.
    QTest::newRow("dense array") << hex("09 07 01 04 01 04 02 04 03")
                                 << AmfValue::strictArray({1, 2, 3});
    QTest::newRow("array with names")
        << hex("09 03 03 6b 06 03 76 01 04 09") << AmfValue::ecmaArray({{"k", "v"}, {"0", 9}});
    // Header 0b is binary 1011: inline object, inline traits, not externalizable, dynamic, and no
    // sealed members. Name and value pairs then run until an empty name, the last 01.
    QTest::newRow("dynamic object")
        << hex("0a 0b 01 03 61 04 01 01") << AmfValue::object({{"a", 1}});
    // 0x23 is 35, and 35 >> 4 gives two sealed members. Both names come first, then both values in
    // the same order; without the dynamic bit no closing empty name follows.
    QTest::newRow("sealed typed object") << hex("0a 23 05 5074 03 78 03 79 04 01 04 02")
                                         << AmfValue::typedObject("Pt", {{"x", 1}, {"y", 2}});
    QTest::newRow("sealed and dynamic")
        << hex("0a 1b 01 03 78 04 01 03 7a 01 01") << AmfValue::object({{"x", 1}, {"z", nullptr}});
    QTest::newRow("byte array") << hex("0c 07 010203")
                                << AmfValue::byteArray(QByteArray("\1\2\3", 3));
    QTest::newRow("vector int") << hex("0d 05 00 00000001 ffffffff")
                                << AmfValue::strictArray({1, -1});
    QTest::newRow("vector uint") << hex("0e 03 01 ffffffff")
                                 << AmfValue::strictArray({4294967295.0});
    QTest::newRow("vector double")
        << hex("0f 03 00 bff0000000000000") << AmfValue::strictArray({-1.0});
    QTest::newRow("vector object")
        << hex("10 05 00 01 06 03 61 01") << AmfValue::strictArray({"a", nullptr});
    QTest::newRow("dictionary") << hex("11 05 00 06 03 6b 04 01 04 02 03")
                                << AmfValue::ecmaArray({{"k", 1}, {"2", true}});
    QTest::newRow("string reference")
        << hex("09 05 01 06 05 6162 06 00") << AmfValue::strictArray({"ab", "ab"});
    // The empty string stays out of the table, so "a" has index 0. If it took an index, 06 00
    // would give "" as the third element.
    QTest::newRow("empty string takes no index")
        << hex("09 07 01 06 01 06 03 61 06 00") << AmfValue::strictArray({"", "a", "a"});
    // The outer array takes index 0 before its elements are read, so the first object is index 1
    // and its reference is 1 << 1 = 02.
    QTest::newRow("object reference")
        << hex("09 05 01 0a 0b 01 01 0a 02")
        << AmfValue::strictArray({AmfValue::object(), AmfValue::object()});
    // The second object's header 01 has the inline bit set and the traits bit clear: a new object
    // with traits 0, so only its value follows.
    QTest::newRow("traits reference")
        << hex("09 05 01 0a 13 05 5074 03 78 04 01 0a 01 04 02")
        << AmfValue::strictArray(
               {AmfValue::typedObject("Pt", {{"x", 1}}), AmfValue::typedObject("Pt", {{"x", 2}})});
    QTest::newRow("dates and byte arrays take object indexes")
        << hex("09 07 01 08 01 0000000000000000 0c 03 ff 08 02")
        << AmfValue::strictArray(
               {AmfValue::date(0), AmfValue::byteArray(QByteArray("\xff", 1)), AmfValue::date(0)});
    // Header 07 marks externalizable traits. The body is one more AMF3 value, which takes the
    // place of the wrapper in the result.
    QTest::newRow("ArrayCollection stands for its array")
        << withClass("0a 07", arrayCollection, "09 03 01 04 01") << AmfValue::strictArray({1});
    QTest::newRow("ObjectProxy stands for its object")
        << withClass("0a 07", objectProxy, "0a 0b 01 03 61 03 01")
        << AmfValue::object({{"a", true}});
}

void tst_Amf3::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(AmfValue, value);
    QString error;
    const std::optional<AmfValue> decoded = Amf3Decoder::decode(bytes, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, value);
}

void tst_Amf3::encode_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("int max") << AmfValue(268435455) << hex("04 bf ff ff ff");
    QTest::newRow("int min") << AmfValue(-268435456) << hex("04 c0 80 80 00");
    QTest::newRow("past int max") << AmfValue(268435456) << hex("05 41b0000000000000");
    QTest::newRow("fraction") << AmfValue(0.5) << hex("05 3fe0000000000000");
    // An AMF3 integer has no negative zero, so only the double form keeps the sign.
    QTest::newRow("negative zero") << AmfValue(-0.0) << hex("05 8000000000000000");
    QTest::newRow("unsupported") << AmfValue::unsupported() << hex("00");
    QTest::newRow("strings by reference")
        << AmfValue::strictArray({"ab", "", "ab"}) << hex("09 07 01 06 05 6162 06 01 06 00");
    // Members go out as dynamic ones, hence header 0b. The string table then has "Pt" at 0 and "x"
    // at 1, so the second object is 01 for traits 0, 02 for the name "x", its value and the
    // closing 01.
    QTest::newRow("traits and names by reference")
        << AmfValue::strictArray(
               {AmfValue::typedObject("Pt", {{"x", 1}}), AmfValue::typedObject("Pt", {{"x", 2}})})
        << hex("09 05 01 0a 0b 05 5074 03 78 04 01 01 0a 01 02 04 02 01");
    QTest::newRow("ecma array") << AmfValue::ecmaArray({{"k", true}}) << hex("09 01 03 6b 03 01");
    QTest::newRow("date") << AmfValue::date(1, 60) << hex("08 01 3ff0000000000000");
    QTest::newRow("xml") << AmfValue::xmlDocument("<a/>") << hex("07 09 3c612f3e");
    QTest::newRow("byte array") << AmfValue::byteArray(QByteArray("\0", 1)) << hex("0c 03 00");
}

void tst_Amf3::encode() {
    QFETCH(AmfValue, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Amf3Encoder::encode(value).toHex(' '), bytes.toHex(' '));
}

void tst_Amf3::roundTrip_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<AmfValue>("expected");
    // The name "nick" recurs in three containers, so references cross nesting levels. The long
    // entries need longer length headers: 300 bytes give 601, in two bytes, and 70000 give 140001,
    // in three.
    const AmfValue nested = AmfValue::object({
        {"nick", "@abc"},
        {"list", AmfValue::strictArray({1, -5, 1e300, "s", true, nullptr, AmfValue()})},
        {"typed", AmfValue::typedObject("a.B", {{"nick", "@abc"}})},
        {"ecma", AmfValue::ecmaArray({{"nick", 2}})},
        {"bytes", AmfValue::byteArray(QByteArray(300, 'b'))},
        {"long", AmfValue::fromUtf8(QByteArray(70000, 'l'))},
    });
    QTest::newRow("nested") << nested << nested;
    QTest::newRow("timezone is not sent") << AmfValue::date(5, -60) << AmfValue::date(5);
    QTest::newRow("empty ECMA array reads as a dense one")
        << AmfValue::ecmaArray() << AmfValue::strictArray();
    // An empty name is the end mark of the dynamic members, so writing one would end the list
    // before "a".
    QTest::newRow("empty names cannot be sent")
        << AmfValue::object({{"", 1}, {"a", 2}}) << AmfValue::object({{"a", 2}});
}

void tst_Amf3::roundTrip() {
    QFETCH(AmfValue, value);
    QFETCH(AmfValue, expected);
    QString error;
    const std::optional<AmfValue> decoded = Amf3Decoder::decode(Amf3Encoder::encode(value), &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, expected);
}

// readAll() keeps its tables from one top-level value to the next. Class and member names enter
// the string table too: "Pt" is 0, "x" is 1 and "a" is 2, which is why string reference 0 gives
// "Pt".
void tst_Amf3::tablesLastForTheDecoder() {
    // Second value: string reference 0, object reference 0, traits reference 0.
    const QByteArray bytes = hex("0a 13 05 5074 03 78 06 03 61   06 00   0a 00   0a 01 06 05 6263");
    Amf3Decoder decoder(bytes);
    const std::optional<AmfValueList> values = decoder.readAll();
    QVERIFY2(values, qPrintable(decoder.errorString()));
    const AmfValue first = AmfValue::typedObject("Pt", {{"x", "a"}});
    QCOMPARE(*values,
             (AmfValueList{first, "Pt", first, AmfValue::typedObject("Pt", {{"x", "bc"}})}));

    // An encoder starts its tables over after take().
    Amf3Encoder encoder;
    encoder.write("ab");
    encoder.write("ab");
    QCOMPARE(encoder.take(), hex("06 05 6162 06 00"));
    // The earlier block has been taken away, so a reference here would point to text that this
    // block does not contain.
    encoder.write("ab");
    QCOMPARE(encoder.take(), hex("06 05 6162"));
}

// The outer array announces four elements, so a cut between two of them also leaves the value
// unfinished. The empty prefix is tried as well.
void tst_Amf3::truncatedAtEveryCut() {
    const QByteArray bytes = hex("09 09 01"
                                 "0a 23 05 5074 03 78 03 79 04 ff 7f 05 3ff8000000000000"
                                 "0a 01 06 05 6162 06 00"
                                 "11 03 00 04 81 00 0c 05 0102"
                                 "0d 03 00 00000001");
    // Shows that the whole input decodes, so each failure below is due to the cut.
    QVERIFY(Amf3Decoder::decode(bytes));
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QString error;
        QVERIFY2(!Amf3Decoder::decode(bytes.first(cut), &error), qPrintable(QString::number(cut)));
        QVERIFY(!error.isEmpty());
    }
}

void tst_Amf3::malformed_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown marker") << hex("12") << "unknown AMF3 marker 0x12";
    QTest::newRow("string reference to nothing") << hex("06 02") << "string reference 1 to nothing";
    QTest::newRow("object reference to nothing") << hex("0a 02") << "object reference 1 to nothing";
    // 5 is binary 101: inline object, traits by reference, index 5 >> 2 = 1.
    QTest::newRow("traits reference to nothing") << hex("0a 05") << "traits reference 1 to nothing";
    // Reference 0 is the enclosing array, which has its index already while its one element is
    // read.
    QTest::newRow("cycle") << hex("09 03 01 09 00") << "still being read";
    QTest::newRow("unknown externalizable")
        << hex("0a 07 0f 666f6f2e426172 00") << "externalizable class foo.Bar cannot be read";
    // The header is 536870911, a length of 268435455. The limit must be the reported cause, not
    // the missing bytes.
    QTest::newRow("huge string") << hex("06 ff ff ff ff") << "over the limit";
    QTest::newRow("huge dense count") << hex("09 ff ff ff ff 01") << "elements over the limit";
    // 81 01 is 129, so 64 doubles need 512 bytes, but a single byte is left after the flag.
    QTest::newRow("vector past the input") << hex("0f 81 01 00 00") << "input too short";
    QTest::newRow("dictionary past the input") << hex("11 0b 00 01") << "input too short";
    // ff 73 is 16371, and 16371 >> 4 asks for 1023 names when only the empty class name follows.
    QTest::newRow("sealed names past the input") << hex("0a ff 73 01") << "input too short";
    QTest::newRow("integer cut") << hex("04 ff ff ff") << "input ends early";
}

void tst_Amf3::malformed() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!Amf3Decoder::decode(bytes, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_Amf3::referencesCannotMultiplyWork() {
    // Entry i is [entry i-1, entry i-1] by object reference; the chain stands for 2^40 values.
    QByteArray bytes = hex("09 51 01 09 03 01 06 03 78"); // outer (index 0) of 40, entry 0 = ["x"]
    for (int i = 1; i < 40; ++i) {
        // The outer array holds index 0, so entry i - 1 sits at index i. The largest result, 39 <<
        // 1 = 78, is below 128 and fits a one-byte header.
        const char ref = char(i << 1); // object reference i
        bytes += hex("09 05 01 0a") + QByteArray(1, ref) + hex("0a") + QByteArray(1, ref);
    }
    QString error;
    QVERIFY(!Amf3Decoder::decode(bytes, &error));
    QVERIFY2(error.contains("more than"), qPrintable(error));
}

void tst_Amf3::traitNamesCountAtEveryUse() {
    // 100 objects, one sealed member with a 1000-byte name defined once and then used through
    // traits references: a short input for 100 kB of names in the result.
    QByteArray bytes = hex("09 81 49 01"        // array of 100, no named entries
                           "0a 13 01 8f 51");   // object, 1 sealed member, class "", name:
    bytes += QByteArray(1000, 'n') + hex("01"); //   1000 bytes; value null
    for (int i = 1; i < 100; ++i)
        bytes += hex("0a 01 01"); // traits reference 0; value null
    AmfLimits limits;
    // Well above the 1000 bytes of name in the input, but below the 100 * 1000 in the result, so
    // decoding fails only if each use of the name is counted.
    limits.maxTotalBytes = 50000;
    QString error;
    QVERIFY(!Amf3Decoder::decode(bytes, &error, limits));
    QVERIFY2(error.contains("bytes of text"), qPrintable(error));
    // Exactly the sum of the names, which must still pass: the limit itself is allowed.
    limits.maxTotalBytes = 100000;
    const std::optional<AmfValue> value = Amf3Decoder::decode(bytes, &error, limits);
    QVERIFY2(value, qPrintable(error));
    QCOMPARE(value->size(), 100);
    QCOMPARE(value->item(99).properties().first().name.size(), 1000);
}

void tst_Amf3::dictionaryKeysHeldToTheTextLimit() {
    // A dictionary whose one key is an array of 5 references to an array of 20 references to an
    // array of 20 strings of 40 bytes: 139 bytes of input, a key that prints as about 96 kB.
    const QByteArray text(40, 'k');
    // Object indexes follow the order in which reading starts: dictionary 0, the key array 1,
    // middle 2, inner 3. Hence 09 06 repeats the inner array and 09 04 the middle one.
    QByteArray inner = hex("09 29 01 06 51") + text; // [text, then 19 string references]
    for (int i = 1; i < 20; ++i)
        inner += hex("06 00");
    QByteArray middle = hex("09 29 01") + inner; // [inner, then 19 references to it]
    for (int i = 1; i < 20; ++i)
        middle += hex("09 06");
    QByteArray bytes = hex("11 03 00 09 0b 01") + middle; // {[middle, then 4 references]: null}
    for (int i = 1; i < 5; ++i)
        bytes += hex("09 04");
    bytes += hex("01");

    AmfLimits limits;
    // Each string has only 40 bytes, but the key repeats it 5 * 20 * 20 = 2000 times: 80000 bytes
    // before any punctuation.
    limits.maxStringBytes = 65536;
    QString error;
    QVERIFY(!Amf3Decoder::decode(bytes, &error, limits));
    QVERIFY2(error.contains("dictionary key of"), qPrintable(error));
    QVERIFY2(error.contains("over the limit of 65536"), qPrintable(error));

    // Under a limit it fits, the key is there whole and counts toward the text total.
    limits.maxStringBytes = 200000;
    // The 80000 bytes of strings and a key of about 96 kB make some 176000, above this total and
    // below the 400000 set next.
    limits.maxTotalBytes = 150000;
    QVERIFY(!Amf3Decoder::decode(bytes, &error, limits));
    QVERIFY2(error.contains("bytes of text"), qPrintable(error));
    limits.maxTotalBytes = 400000;
    const std::optional<AmfValue> value = Amf3Decoder::decode(bytes, &error, limits);
    QVERIFY2(value, qPrintable(error));
    QCOMPARE(value->size(), 1);
    QVERIFY(value->properties().first().name.size() > 65536);
}

// Makes a main() without an application object, as no test here runs an event loop.
QTEST_APPLESS_MAIN(tst_Amf3)
#include "tst_amf3.moc"
