/*
 * Pins down the AMF0 encoder and decoder byte by byte. Tables of values and hex check both
 * directions, then malformed, truncated and oversized input is checked for an error, and the last
 * tests cover the ownership of decoded data and the agreement of the decoder's different paths.
 * Reference indexes and the AMF3 string table belong to a whole message, so several tests decode
 * lists of values with decodeAll() where single values would not show the effect.
 */
#include "amf0.h"
#include "amftestsupport.h"

#include <QTest>

using namespace rtmp;

namespace {

using Type = AmfValue::Type;

// A value of every AMF0 kind, nested.
AmfValue everyKind() {
    // Some entries are there for their edge cases: the repeated key k must survive as two pairs,
    // the byte array has no AMF0 form and forces the AMF3 switch, and the empty name at the end
    // starts with the same two zero bytes as the object's end.
    return AmfValue::object({
        {"n", 3.25},
        {"b", true},
        {"s", "caf\u00e9"},
        {"empty", ""},
        {"nul", nullptr},
        {"undef", AmfValue()},
        {"uns", AmfValue::unsupported()},
        {"ecma", AmfValue::ecmaArray({{"k", 1}, {"k", 2}})},
        {"list", AmfValue::strictArray({1, "two", AmfValue::object()})},
        {"date", AmfValue::date(1700000000123.0, -120)},
        {"xml", AmfValue::xmlDocument("<a b=\"1\"/>")},
        {"typed", AmfValue::typedObject("org.Point", {{"x", 1}, {"y", -2}})},
        {"bytes", AmfValue::byteArray(QByteArray("\x00\xff", 2))},
        {"", "empty name"},
    });
}

// Strict array of 31 entries where entry i (i >= 1) is [entry i-1, entry i-1], by reference:
// 60-odd bytes that stand for 2^30 strings.
QByteArray doublingChain(int levels) {
    // The count is written as eight hex digits, four bytes, and includes entry 0 besides the
    // levels.
    QByteArray b =
        hex("0a") + QByteArray::fromHex(QByteArray::number(levels + 1, 16).rightJustified(8, '0'));
    b += hex("0a 00000001 02 0001 78"); // entry 0 = ["x"], reference index 1
    // The outer array holds index 0, so entry i-1 has reference index i. With levels = 2 the
    // entries are ["x"], two references to index 1, then two to index 2, which stands for four
    // strings.
    for (int i = 1; i <= levels; ++i) {
        const QByteArray ref = QByteArray::number(i, 16).rightJustified(4, '0');
        b +=
            hex("0a 00000002 07") + QByteArray::fromHex(ref) + hex("07") + QByteArray::fromHex(ref);
    }
    return b;
}

} // namespace

class tst_Amf0 : public QObject {
    Q_OBJECT

private slots:
    void exactBytes_data();
    void exactBytes();
    void decodeOnly_data();
    void decodeOnly();
    void roundTripEveryKind();
    void connectCommand();
    void longStrings();
    void references();
    void switchToAmf3();
    void truncatedAtEveryCut_data();
    void truncatedAtEveryCut();
    void rejected_data();
    void rejected();
    void referencesCannotMultiplyWork();
    void decoderRangeAndState();
    void textsShareOrCopyTheInput();
    void everyPathDecodesAlike_data();
    void everyPathDecodesAlike();
    void decodedContainersLiveOnTheirOwn();
    void namedPairs();
};

// Each row must hold in both directions: the value encodes to exactly these bytes, and the bytes
// decode to the value.
void tst_Amf0::exactBytes_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("number") << AmfValue(1.5) << hex("00 3ff8000000000000");
    // Negative and positive zero compare equal as doubles, so it is the comparison of bytes that
    // would catch a lost sign.
    QTest::newRow("negative zero") << AmfValue(-0.0) << hex("00 8000000000000000");
    QTest::newRow("true") << AmfValue(true) << hex("01 01");
    QTest::newRow("false") << AmfValue(false) << hex("01 00");
    QTest::newRow("string") << AmfValue("ab") << hex("02 0002 6162");
    // The length counts UTF-8 bytes, not characters: one letter, length 2.
    QTest::newRow("utf-8 string") << AmfValue(QStringLiteral("\u00e8")) << hex("02 0002 c3a8");
    QTest::newRow("empty string") << AmfValue("") << hex("02 0000");
    QTest::newRow("null") << AmfValue::null() << hex("05");
    QTest::newRow("undefined") << AmfValue() << hex("06");
    QTest::newRow("unsupported") << AmfValue::unsupported() << hex("0d");
    QTest::newRow("empty object") << AmfValue::object() << hex("03 0000 09");
    // Names carry a two-byte length but no type marker, and an empty name followed by 09 closes
    // the object.
    QTest::newRow("object") << AmfValue::object({{"a", 1}, {"b", nullptr}})
                            << hex("03 0001 61 00 3ff0000000000000 0001 62 05 0000 09");
    QTest::newRow("ecma array") << AmfValue::ecmaArray({{"a", "x"}})
                                << hex("08 00000001 0001 61 02 0001 78 0000 09");
    // The count in an ECMA array is written as given, here 0 in front of one pair; the end marker
    // is what closes the array.
    QTest::newRow("ecma array keeps its count")
        << AmfValue::ecmaArray({{"a", "x"}}, 0) << hex("08 00000000 0001 61 02 0001 78 0000 09");
    QTest::newRow("strict array") << AmfValue::strictArray({1, "a"})
                                  << hex("0a 00000002 00 3ff0000000000000 02 0001 61");
    QTest::newRow("empty strict array") << AmfValue::strictArray() << hex("0a 00000000");
    QTest::newRow("date") << AmfValue::date(1.0) << hex("0b 3ff0000000000000 0000");
    // The timezone is a signed 16-bit number, so -60 is 65536 - 60 = 65476, or ffc4.
    QTest::newRow("date with timezone")
        << AmfValue::date(0, -60) << hex("0b 0000000000000000 ffc4");
    QTest::newRow("xml") << AmfValue::xmlDocument("<a/>") << hex("0f 00000004 3c612f3e");
    QTest::newRow("typed object") << AmfValue::typedObject("Pt", {{"x", 1}})
                                  << hex("10 0002 5074 0001 78 00 3ff0000000000000 0000 09");
    // After the switch marker 11 the AMF3 rules apply: 05 is the length 2 shifted left by one,
    // with the low bit set for data that follows in place.
    QTest::newRow("byte array behind the AMF3 switch")
        << AmfValue::byteArray(QByteArray("\x01\x02", 2)) << hex("11 0c 05 0102");
    QTest::newRow("nested") << AmfValue::strictArray({AmfValue::strictArray({true})})
                            << hex("0a 00000001 0a 00000001 01 01");
}

void tst_Amf0::exactBytes() {
    QFETCH(AmfValue, value);
    QFETCH(QByteArray, bytes);
    // Compared as spaced hex so that a failure shows readable bytes.
    QCOMPARE(Amf0Encoder::encode(value).toHex(' '), bytes.toHex(' '));
    QString error;
    const std::optional<AmfValue> decoded = Amf0Decoder::decode(bytes, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, value);
    // Compared by itself, so that the check does not depend on whether equality of values takes
    // the count into account.
    QCOMPARE(decoded->countHint(), value.countHint());
}

// Input the decoder must accept although the encoder would write these values in another form,
// which is why they are kept out of the two-way table.
void tst_Amf0::decodeOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AmfValue>("value");
    QTest::newRow("any non-zero byte is true") << hex("01 05") << AmfValue(true);
    // The form with a four-byte length is valid for short text too; the encoder keeps it for text
    // that does not fit two bytes.
    QTest::newRow("short long string") << hex("0c 00000002 6162") << AmfValue("ab");
    // Nine pairs are announced and one is present. The decoder reads up to the end marker and
    // keeps the 9 only as the hint.
    QTest::newRow("ecma count is only a hint")
        << hex("08 00000009 0001 61 05 0000 09") << AmfValue::ecmaArray({{"a", nullptr}}, 9);
    // An empty name ends the object only when 09 comes next. Here 05 follows, so this is a
    // property without a name whose value is null.
    QTest::newRow("empty name before a value")
        << hex("03 0000 05 0000 09") << AmfValue::object({{"", nullptr}});
    QTest::newRow("AMF3 integer") << hex("11 04 05") << AmfValue(5);
    QTest::newRow("AMF3 string") << hex("11 06 05 6162") << AmfValue("ab");
    // In the AMF3 array 03 means one item in place, 01 is the empty name that ends the named part,
    // and 04 7f is the integer 127. The outer object then goes on in AMF0.
    QTest::newRow("AMF3 inside an AMF0 object")
        << hex("03 0001 61 11 09 03 01 04 7f 0000 09")
        << AmfValue::object({{"a", AmfValue::strictArray({127})}});
}

void tst_Amf0::decodeOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(AmfValue, value);
    QString error;
    const std::optional<AmfValue> decoded = Amf0Decoder::decode(bytes, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, value);
    QCOMPARE(decoded->countHint(), value.countHint());
}

void tst_Amf0::roundTripEveryKind() {
    const AmfValue value = everyKind();
    const QByteArray bytes = Amf0Encoder::encode(value);
    QString error;
    const std::optional<AmfValue> decoded = Amf0Decoder::decode(bytes, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, value);
    // Encoding the decoded value again must give the same bytes, which also catches a loss that
    // equality might not notice.
    QCOMPARE(Amf0Encoder::encode(*decoded), bytes);
    QCOMPARE(decoded->property("s").toString(), QStringLiteral("caf\u00e9"));
    QCOMPARE(decoded->property("date").dateTimezone(), qint16(-120));
}

void tst_Amf0::connectCommand() {
    const AmfValue commandObject = AmfValue::object({
        {"app", "videozorvelchat/I_3_Zorvel_"},
        {"flashVer", "LNX 9,0,124,2"},
        {"tcUrl", "rtmp://127.0.0.1:1935/videozorvelchat/I_3_Zorvel_"},
        {"fpad", false},
        {"capabilities", 15},
        {"objectEncoding", 0},
    });
    // A command's body is a plain sequence of values with no container or count around it, so
    // their positions carry the meaning: the command object is at 2 and the last text at 11.
    const AmfValueList body{"connect", 1,    commandObject,  "@abc123",   "UomoC",
                            "25",      "",   "guestAndroid", "android:4", "",
                            "",        "k3y"};
    // Integers have no form of their own in AMF0, so 1, 15 and 0 all appear as eight-byte doubles.
    const QByteArray expected =
        hex("02 0007 636f6e6e656374" // "connect"
            "00 3ff0000000000000"    // transaction 1
            "03"                     // command object
            "0003 617070 02 001b 766964656f7a6f7276656c636861742f495f335f5a6f7276656c5f"
            "0008 666c617368566572 02 000d 4c4e5820392c302c3132342c32"
            "0005 746355726c 02 0031 72746d703a2f2f3132372e302e302e313a313933352f766964656f"
            "7a6f7276656c636861742f495f335f5a6f7276656c5f"
            "0004 66706164 01 00"
            "000c 6361706162696c6974696573 00 402e000000000000"
            "000e 6f626a656374456e636f64696e67 00 0000000000000000"
            "0000 09"
            "02 0007 40616263313233" // nick
            "02 0005 556f6d6f43"     // status code
            "02 0002 3235"           // age
            "02 0000"                // ban value
            "02 000c 6775657374416e64726f6964"
            "02 0009 616e64726f69643a34"
            "02 0000 02 0000"
            "02 0003 6b3379"); // device key
    QCOMPARE(Amf0Encoder::encodeAll(body).toHex(' '), expected.toHex(' '));

    QString error;
    const std::optional<AmfValueList> decoded = Amf0Decoder::decodeAll(expected, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, body);
    QCOMPARE(decoded->at(2).property("tcUrl").toString(),
             QStringLiteral("rtmp://127.0.0.1:1935/videozorvelchat/I_3_Zorvel_"));
    // Names can be looked up as UTF-16 text as well as by the narrow literal used above.
    QCOMPARE(decoded->at(2).property(u"capabilities").toInt(), 15);
    QCOMPARE(decoded->at(11).toString(), QStringLiteral("k3y"));
}

void tst_Amf0::longStrings() {
    // 65535 is the largest length two bytes can hold, so the first two lengths sit on either side
    // of the change to the long form.
    for (const qsizetype length : {qsizetype(65535), qsizetype(65536), qsizetype(200000)}) {
        const AmfValue text = AmfValue::fromUtf8(QByteArray(length, 'h'));
        const QByteArray bytes = Amf0Encoder::encode(text);
        const bool isLong = length > 65535;
        QCOMPARE(bytes.at(0), isLong ? '\x0c' : '\x02');
        // Marker, length field and text: 65535 gives 65538 bytes and 65536 gives 65541.
        QCOMPARE(bytes.size(), 1 + (isLong ? 4 : 2) + length);
        const std::optional<AmfValue> decoded = Amf0Decoder::decode(bytes);
        QVERIFY(decoded);
        QCOMPARE(*decoded, text);
    }
}

void tst_Amf0::references() {
    // [o, ref 1, ref 0 is the array itself and would be a cycle]
    const QByteArray shared = hex("0a 00000002 03 0001 61 00 3ff0000000000000 0000 09 07 0001");
    const std::optional<AmfValue> decoded = Amf0Decoder::decode(shared);
    QVERIFY(decoded);
    const AmfValue o = AmfValue::object({{"a", 1}});
    // The object is index 1, as the array around it took index 0 when it began. The decoded value
    // simply holds the object twice.
    QCOMPARE(*decoded, AmfValue::strictArray({o, o}));

    // Reference indexes count objects, typed objects, ECMA and strict arrays as they begin.
    const QByteArray mixed = hex("0a 00000005"
                                 "10 0001 54 0000 09"       // 1: typed object T
                                 "08 00000000 0000 09"      // 2: ECMA array
                                 "0b 0000000000000000 0000" // a date takes no index
                                 "07 0002 07 0001");
    const std::optional<AmfValue> m = Amf0Decoder::decode(mixed);
    QVERIFY(m);
    // The two references come in the opposite order to their targets, so mixed-up indexes would
    // put the wrong kind in these places.
    QVERIFY(m->item(3).isEcmaArray());
    QCOMPARE(m->item(4).className(), QStringLiteral("T"));

    // A reference may point into an earlier value of the message, also after AMF3 content
    // has filled the AMF3 tables, and after AMF3 content earlier in its own value.
    const QByteArray across = hex("03 0001 61 05 0000 09" // 0: {a: null}
                                  "11 06 05 6162"         // AMF3 "ab", string 0
                                  "0a 00000003"           // 1: [
                                  "11 06 05 6364"         //   AMF3 "cd", string 1
                                  "07 0000"               //   reference 0
                                  "11 06 02"              //   AMF3 string 1 ]
                                  "11 06 07 656667"       // AMF3 "efg", string 2
                                  "11 06 04");            // AMF3 string 2
    QString error;
    const std::optional<AmfValueList> values = Amf0Decoder::decodeAll(across, &error);
    QVERIFY2(values, qPrintable(error));
    const AmfValue a = AmfValue::object({{"a", nullptr}});
    // In AMF3 a string header with a clear low bit is a reference, its index in the bits above: 02
    // gives string 1, "cd", and 04 gives string 2, "efg". The AMF0 reference 0 reaches back to the
    // first value of the message, not to the array around it.
    QCOMPARE(*values,
             (AmfValueList{a, "ab", AmfValue::strictArray({"cd", a, "cd"}), "efg", "efg"}));

    // The encoder writes every value out in full.
    QCOMPARE(Amf0Encoder::encode(*decoded), hex("0a 00000002 03 0001 61 00 3ff0000000000000 0000 09"
                                                "03 0001 61 00 3ff0000000000000 0000 09"));
}

void tst_Amf0::switchToAmf3() {
    // The AMF3 string table lives for the whole message: the second switch refers to the first.
    const QByteArray bytes = hex("11 06 05 6162  02 0001 78  11 06 00");
    QString error;
    // In the second switch 06 00 is a reference to string 0. Were the table reset for each value,
    // that index would point at nothing.
    const std::optional<AmfValueList> values = Amf0Decoder::decodeAll(bytes, &error);
    QVERIFY2(values, qPrintable(error));
    QCOMPARE(*values, (AmfValueList{"ab", "x", "ab"}));

    // Encoding back stays in AMF0 for everything AMF0 can say.
    QCOMPARE(Amf0Encoder::encodeAll(*values), hex("02 0002 6162 02 0001 78 02 0002 6162"));
}

// Each row is a single value, so no shorter prefix is complete in itself and every cut has to
// fail.
void tst_Amf0::truncatedAtEveryCut_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("every kind") << Amf0Encoder::encode(everyKind());
    QTest::newRow("references") << hex("0a 00000002 03 0001 61 05 0000 09 07 0001");
    QTest::newRow("AMF3 inside") << hex("03 0001 61 11 0a 0b 01 03 62 06 03 63 01 0000 09");
    QTest::newRow("long string") << hex("0c 00000003 616263");
}

void tst_Amf0::truncatedAtEveryCut() {
    QFETCH(QByteArray, bytes);
    // Goes from empty input to one byte short of the whole, so it breaks off inside each length,
    // name, number and end marker of the row.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        QString error;
        const QByteArray part = bytes.first(cut);
        QVERIFY2(!Amf0Decoder::decode(part, &error), qPrintable(QString::number(cut)));
        QVERIFY(!error.isEmpty());
        // The same cut goes through a decoder used directly, which must refuse the value and also
        // keep the error state.
        Amf0Decoder decoder(part);
        QVERIFY(!decoder.read());
        QVERIFY(decoder.hasError());
    }
    // The full bytes must decode, or the failures above would prove nothing about the cuts.
    QVERIFY(Amf0Decoder::decode(bytes));
}

// The last column is a piece of the expected error text, so a row passes only when the input is
// refused for the intended reason.
void tst_Amf0::rejected_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<AmfLimits>("limits");
    QTest::addColumn<QString>("reason");
    const AmfLimits defaults;

    // Malformed input.
    QTest::newRow("nothing") << QByteArray() << defaults << "input ends early (byte 0)";
    QTest::newRow("movie clip") << hex("04") << defaults << "unknown AMF0 marker 0x04";
    QTest::newRow("record set") << hex("0e") << defaults << "unknown AMF0 marker 0x0e";
    QTest::newRow("past the last marker") << hex("12") << defaults << "unknown AMF0 marker 0x12";
    // The end marker has a meaning only after an empty name inside an object, not in the place of
    // a value.
    QTest::newRow("object end alone") << hex("09") << defaults << "object end outside an object";
    QTest::newRow("reference to nothing")
        << hex("07 0000") << defaults << "object reference 0 to nothing";
    // The object has index 0 from the moment it begins, so its own property can name it before it
    // is complete. Values are trees, so such a cycle has to be refused.
    QTest::newRow("cycle") << hex("03 0001 61 07 0000 0000 09") << defaults << "still being read";
    QTest::newRow("bad AMF3 marker") << hex("11 ff") << defaults << "unknown AMF3 marker 0xff";
    // decode() stands for exactly one value, so bytes left over are an error; decodeAll() is the
    // call for a sequence.
    QTest::newRow("trailing bytes") << hex("05 05") << defaults << "1 bytes after the value";
    QTest::newRow("unknown externalizable")
        << hex("11 0a 07 0f 666f6f2e426172 00") << defaults << "externalizable class foo.Bar";

    // Limits.
    QByteArray deep;
    // Each turn opens an array of one item, so the null at the end would sit 100 levels down, past
    // the default of 64.
    for (int i = 0; i < 100; ++i)
        deep += hex("0a 00000001");
    deep += hex("05");
    QTest::newRow("deep nesting") << deep << defaults << "nesting deeper than 64";
    QByteArray deepObjects;
    for (int i = 0; i < 2000; ++i)
        deepObjects += hex("03 0001 61");
    AmfLimits unbounded;
    // Asks for far more depth than is ever granted: the decoder has a ceiling of 1000 that the
    // caller's limits cannot raise. The objects are never closed, so the depth has to be noticed
    // before the end of the input is.
    unbounded.maxDepth = 1 << 30;
    QTest::newRow("depth has a ceiling") << deepObjects << unbounded << "nesting deeper than 1000";

    QTest::newRow("huge array count, short input")
        << hex("0a ffffffff 05") << defaults << "elements over the limit";
    // 4096 items are within the limit, but an item takes at least one byte and only two follow.
    // The count is refused before the items are read, so it cannot be used to reserve space.
    QTest::newRow("array count past the input")
        << hex("0a 00001000 05 05") << defaults << "4096 elements announced, input too short";
    QTest::newRow("huge long string") << hex("0c ffffff00 61") << defaults << "over the limit";
    // A length of 1 MiB passes the text limit, unlike the row above, so this one fails for want of
    // input.
    QTest::newRow("long string past the input")
        << hex("0c 00100000 61") << defaults << "input ends early";
    QTest::newRow("huge xml") << hex("0f fffffff0") << defaults << "over the limit";

    // Starts from the defaults and changes one limit, so each row below can fail only through the
    // limit it names.
    auto with = [](auto change) {
        AmfLimits limits;
        change(limits);
        return limits;
    };
    // An object announces no count, so its properties are counted while they are read and the
    // third one breaks the limit.
    QTest::newRow("properties") << hex("03 0000 05 0000 05 0000 05 0000 09")
                                << with([](AmfLimits &l) { l.maxElements = 2; })
                                << "more than 2 properties";
    QTest::newRow("items") << hex("0a 00000003 05 05 05")
                           << with([](AmfLimits &l) { l.maxElements = 2; })
                           << "3 elements over the limit";
    // All three arrays take an entry as they begin, and the innermost is the one too many.
    QTest::newRow("reference table")
        << hex("0a 00000002 0a 00000001 0a 00000000 05")
        << with([](AmfLimits &l) { l.maxReferences = 2; }) << "reference table over 2 entries";
    // Containers count as well as their contents: one outer array, two inner ones and four nulls
    // make 7.
    QTest::newRow("total values") << hex("0a 00000002 0a 00000002 05 05 0a 00000002 05 05")
                                  << with([](AmfLimits &l) { l.maxTotalValues = 6; })
                                  << "more than 6 values";
    QTest::newRow("string") << hex("02 0003 616263")
                            << with([](AmfLimits &l) { l.maxStringBytes = 2; })
                            << "text of 3 bytes";
    // Neither text is too long by itself; the second brings the sum to 4 bytes, over the 3
    // allowed.
    QTest::newRow("total bytes") << hex("0a 00000002 02 0002 6161 02 0002 6161")
                                 << with([](AmfLimits &l) { l.maxTotalBytes = 3; })
                                 << "more than 3 bytes of text";
}

void tst_Amf0::rejected() {
    QFETCH(QByteArray, bytes);
    QFETCH(AmfLimits, limits);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!Amf0Decoder::decode(bytes, &error, limits));
    // Only a part is matched, since the message may say more, such as the byte position.
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_Amf0::referencesCannotMultiplyWork() {
    // A short chain decodes to its full tree...
    const std::optional<AmfValue> small = Amf0Decoder::decode(doublingChain(4));
    QVERIFY(small);
    // The last entry is the top of the chain. Each step down goes from entry i to entry i-1, so
    // four steps end at entry 0, the array holding "x".
    AmfValue leaf = small->item(4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(leaf.size(), 2);
        QCOMPARE(leaf.item(0), leaf.item(1));
        leaf = leaf.item(1);
    }
    QCOMPARE(leaf, AmfValue::strictArray({"x"}));

    // ...a long one would stand for 2^30 values: the totals count each use of a reference.
    QString error;
    QVERIFY(!Amf0Decoder::decode(doublingChain(30), &error));
    // Values and text bytes grow together along the chain, so either total may be the first to run
    // out.
    QVERIFY2(error.contains("values") || error.contains("bytes of text"), qPrintable(error));
}

void tst_Amf0::decoderRangeAndState() {
    const QByteArray bytes = hex("ffff 0003 616263 02 0001 78 ffff");
    // The third argument is a length, not an end: 13 bytes less the two ffff pairs leave 9, from
    // offset 2 up to the last pair. Reading into either pair would give a wrong length or an
    // unknown marker.
    Amf0Decoder decoder(bytes, 2, bytes.size() - 4);
    const std::optional<AmfText> name = decoder.readUtf8();
    QVERIFY(name);
    QVERIFY(name->equals(u"abc"));
    // The position is counted from the start of the range, so the two skipped bytes are not in it:
    // two for the length and three for the text.
    QCOMPARE(decoder.position(), 5);
    const std::optional<AmfValue> x = decoder.read();
    QVERIFY(x);
    QCOMPARE(*x, AmfValue("x"));
    QVERIFY(decoder.atEnd());
    QVERIFY(!decoder.hasError());

    // Past the end of the range is an error that sticks.
    QVERIFY(!decoder.read());
    const QString error = decoder.errorString();
    QVERIFY(error.contains("input ends early"));
    // After the first error every read fails and the first message is kept, so a caller may check
    // once at the end of a series of reads.
    QVERIFY(!decoder.readUtf8());
    QCOMPARE(decoder.errorString(), error);

    // A range that reaches past the buffer is an error from construction on, before any read.
    Amf0Decoder outside(bytes, 4, 100);
    QVERIFY(outside.hasError());
    QVERIFY(!outside.read());
}

void tst_Amf0::textsShareOrCopyTheInput() {
    // Long enough not to be kept inline in the value, yet short enough for a two-byte length, so
    // the text starts 3 bytes into the encoded message.
    const QByteArray text(5000, 'q');
    const QByteArray bytes = Amf0Encoder::encode(AmfValue::fromUtf8(text));
    const std::optional<AmfValue> shared = Amf0Decoder::decode(bytes);
    QVERIFY(shared);
    // A decoded text points into the message buffer instead of being copied.
    QCOMPARE(shared->toUtf8().data(), bytes.constData() + 3);

    // Raw data does not own its bytes: texts made from it must survive it.
    QByteArray storage = bytes;
    std::optional<AmfValue> copied;
    {
        const QByteArray raw = QByteArray::fromRawData(storage.constData(), storage.size());
        copied = Amf0Decoder::decode(raw);
        // A view carries no owner either, so this constructor has to copy texts in the same way.
        Amf0Decoder fromView{QByteArrayView(storage)};
        QVERIFY(fromView.read() == copied);
    }
    storage.fill('z');
    QVERIFY(copied);
    QCOMPARE(copied->toUtf8(), QByteArrayView(text));
}

// The same bytes through the decoder's fast path (default limits, a short message) and through
// its general reader alone (a string limit just under the message's size keeps the fast path
// from taking it): the same values, or an error on both, also when the fast path gives up midway.
void tst_Amf0::everyPathDecodesAlike_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("every kind") << Amf0Encoder::encode(everyKind());
    // Empty containers beside filled ones, then another value at the top level, so that the return
    // from each nested level is exercised.
    QTest::newRow("nested containers") << Amf0Encoder::encodeAll(
        {AmfValue::strictArray({AmfValue::object({{"a", AmfValue::strictArray({1, "x"})},
                                                  {"b", AmfValue::ecmaArray({})}}),
                                AmfValue::strictArray({}), AmfValue::object()}),
         "tail"});
    // Flat properties before, between and after the nested ones show that the outer object resumes
    // at the right name each time.
    QTest::newRow("objects nested between flat properties")
        << Amf0Encoder::encode(AmfValue::object({
               {"one", 1},
               {"two", AmfValue::object({{"deep", AmfValue::object({{"x", "a long text, past "
                                                                          "the inline size"}})}})},
               {"three", "3"},
               {"four", AmfValue::strictArray({AmfValue::object({{"k", true}})})},
               {"five", nullptr},
           }));
    QTest::newRow("a typed object deep inside") << Amf0Encoder::encodeAll(
        {"first", AmfValue::strictArray({1, AmfValue::typedObject("T", {{"x", 2}})})});
    QTest::newRow("a reference after fast values")
        << hex("03 0001 61 05 0000 09  0a 00000002 03 0001 62 05 0000 09 07 0001");
    QTest::newRow("AMF3 inside an array") << hex("0a 00000002 02 0001 78 11 06 05 6162");
    // The rows from here to the deep one are invalid on purpose; both paths have to refuse them
    // with the same message.
    QTest::newRow("truncated in a nested object") << hex("0a 00000001 03 0001 61 03 0001 62 05");
    QTest::newRow("array count past the input") << hex("0a 00000003 05 05");
    QTest::newRow("object end alone, nested") << hex("0a 00000001 09");
    QTest::newRow("unknown marker, nested") << hex("03 0001 61 0e 0000 09");
    QByteArray deep;
    // 70 levels are over the default of 64, a limit that both paths have to apply.
    for (int i = 0; i < 70; ++i)
        deep += hex("0a 00000001");
    QTest::newRow("too deep") << deep + hex("05");
    QTest::newRow("many pairs of values") << [] {
        AmfValueList values;
        for (int i = 0; i < 40; ++i)
            values.append(AmfValue::strictArray({i, QStringLiteral("item %1").arg(i)}));
        return Amf0Encoder::encodeAll(values);
    }();
    // Past the first block of the result list, which grows, then an error.
    QTest::newRow("many values, then a cut") << [] {
        // Arrays and long texts take turns, so the list thrown away on the error holds values of
        // both kinds. The final text announces 5 bytes and has one.
        AmfValueList values;
        for (int i = 0; i < 40; ++i)
            values.append(i % 2 ? AmfValue(QStringLiteral("a text past the inline size %1").arg(i))
                                : AmfValue::strictArray({i}));
        return Amf0Encoder::encodeAll(values) + hex("02 0005 61");
    }();
}

void tst_Amf0::everyPathDecodesAlike() {
    QFETCH(QByteArray, bytes);
    AmfLimits general;
    // A text needs at least a length in front of it, so none in the message can reach this limit.
    // It only steers the decoder to the general reader and refuses nothing by itself.
    general.maxStringBytes = bytes.size() - 1;
    QString fastError, generalError;
    const std::optional<AmfValueList> fast = Amf0Decoder::decodeAll(bytes, &fastError);
    const std::optional<AmfValueList> slow = Amf0Decoder::decodeAll(bytes, &generalError, general);
    QCOMPARE(fast.has_value(), slow.has_value());
    // The texts must match too, so a caller cannot tell from an error which path was taken. Both
    // are empty when the decoding succeeds.
    QCOMPARE(fastError, generalError);
    if (fast) {
        QCOMPARE(*fast, *slow);
        // The values go through the encoder and back, which ties the result to the encoder's own
        // form as well.
        QCOMPARE(Amf0Decoder::decodeAll(Amf0Encoder::encodeAll(*fast)), fast);
    }
    // One value at a time, as read() takes them.
    Amf0Decoder decoder(bytes);
    AmfValueList oneByOne;
    // A failed read leaves the decoder short of the end, so without the check for an error the
    // loop would not stop on bad input.
    while (!decoder.atEnd() && !decoder.hasError()) {
        if (const std::optional<AmfValue> v = decoder.read())
            oneByOne.append(*v);
    }
    QCOMPARE(decoder.hasError(), !fast.has_value());
    if (fast)
        QCOMPARE(oneByOne, *fast);
}

// Containers decoded from a message keep what they need when the message, the decoder and the
// other values are gone; a change to a copy is the copy's own.
void tst_Amf0::decodedContainersLiveOnTheirOwn() {
    // Must be longer than the inline size, or the text would be copied into the value and the test
    // would not touch the shared buffer.
    const QString longText = QStringLiteral("a text long enough to point into the message");
    AmfValue user;
    AmfValue name;
    AmfValueList list;
    {
        QByteArray bytes = Amf0Encoder::encodeAll(
            {"users", AmfValue::strictArray({AmfValue::object({{"nick", longText}, {"age", 30}}),
                                             AmfValue::strictArray({"@a", longText})})});
        std::optional<AmfValueList> values;
        {
            // The decoder goes out of scope before its values are used, so they must not depend on
            // it.
            Amf0Decoder decoder(bytes);
            values = decoder.readAll();
        }
        QVERIFY(values);
        // Takes a container, a text inside it and a list of items, three kinds of result that all
        // have to keep the data behind them alive.
        user = values->at(1).item(0);
        name = user.property("nick");
        list = values->at(1).item(1).items();
        // If the values still share this array, QByteArray detaches before writing and their bytes
        // stay as they were. A value that only pointed here without sharing would show up as wrong
        // text below.
        bytes.fill('z');
    }
    QCOMPARE(user.property("nick").toString(), longText);
    QCOMPARE(name.toString(), longText);
    QCOMPARE(list, (AmfValueList{"@a", longText}));

    AmfValue changed = user;
    // The first call replaces the existing property in its place and the second adds one at the
    // end. The original, compared afterwards, must show neither.
    changed.setProperty("age", 31);
    changed.appendProperty("city", "Roma");
    QCOMPARE(changed, AmfValue::object({{"nick", longText}, {"age", 31}, {"city", "Roma"}}));
    QCOMPARE(user, AmfValue::object({{"nick", longText}, {"age", 30}}));

    // The array is a temporary that is gone after this statement, so the item must stand alone.
    // The next case does the same with a decoded array.
    AmfValue array = AmfValue::strictArray(list).item(0);
    QCOMPARE(array, AmfValue("@a"));
    AmfValue grown = Amf0Decoder::decode(Amf0Encoder::encode(AmfValue::strictArray({1})))->item(0);
    QCOMPARE(grown, AmfValue(1));
    std::optional<AmfValue> whole = Amf0Decoder::decode(
        Amf0Encoder::encode(AmfValue::strictArray({1, AmfValue::strictArray({2})})));
    QVERIFY(whole);
    AmfValue inner = whole->item(1);
    // Drops the outer array before the inner one is changed, so append() works on a container
    // whose parent no longer exists.
    whole.reset();
    inner.append(3);
    QCOMPARE(inner, AmfValue::strictArray({2, 3}));
    // Views convert to lists and compare with them.
    QCOMPARE(inner.items().toList(), (AmfValueList{2, 3}));
    QVERIFY(inner.items() == (AmfValueList{2, 3}));
}

void tst_Amf0::namedPairs() {
    // A shared object's change: bare names and values, the fast path and the general reader
    // (after a reference) in one message.
    Amf0Encoder encoder;
    // writeUtf8() puts down a name with its length but no marker, so the message is name, value,
    // name, value, with no object around the pairs.
    for (int i = 0; i < 20; ++i) {
        encoder.writeUtf8(AmfText(QStringLiteral("u%1").arg(i)));
        encoder.write(AmfValue::strictArray({i, QStringLiteral("@user_%1").arg(i)}));
    }
    QByteArray bytes = encoder.take();
    // Adds a pair named r whose value refers to index 0. Bare names take no index, so that is the
    // array of the first pair.
    bytes += hex("0001 72 07 0000");
    Amf0Decoder decoder(bytes);
    const std::optional<AmfPropertyList> pairs = decoder.readNamedAll();
    QVERIFY2(pairs, qPrintable(decoder.errorString()));
    // The twenty written pairs and the one added by hand, in the order of the message and across
    // the change of reader.
    QCOMPARE(pairs->size(), 21);
    QVERIFY(pairs->at(19).name.equals(u"u19"));
    QCOMPARE(pairs->at(19).value, AmfValue::strictArray({19, "@user_19"}));
    QVERIFY(pairs->at(20).name.equals(u"r"));
    QCOMPARE(pairs->at(20).value, pairs->at(0).value);

    // A pair cut short is an error.
    Amf0Decoder cut(hex("0001 61 05 0002 62"));
    // The first pair is complete and the second has a name but no value. The whole call fails; the
    // good pair is not handed out alone.
    QVERIFY(!cut.readNamedAll());
    QVERIFY(cut.errorString().contains("input ends early"));
}

// Nothing here waits for signals or events, so the tests run without an application object.
QTEST_APPLESS_MAIN(tst_Amf0)
#include "tst_amf0.moc"
