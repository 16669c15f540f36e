/*
 * Checks the JSON form of AMF values in both directions: amfToJson() is compared as exact text,
 * and amfFromJson() must give back an equal value or a fitting error. Values that JSON cannot
 * express travel as objects whose first member name starts with $, and many rows test where that
 * tagging begins and ends. One test carries AMF0 bytes through JSON and back to bytes, a stricter
 * check than comparing values.
 */
#include "amf0.h"
#include "amfjson.h"
#include "amftestsupport.h"

#include <QTest>

#include <limits>

using namespace rtmp;

class tst_AmfJson : public QObject {
    Q_OBJECT

private slots:
    void mapping_data();
    void mapping();
    void readsPlainJson_data();
    void readsPlainJson();
    void indented();
    void amf0BytesSurviveJson();
    void errors_data();
    void errors();
};

void tst_AmfJson::mapping_data() {
    QTest::addColumn<AmfValue>("value");
    QTest::addColumn<QByteArray>("json");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("scalars") << AmfValue::strictArray(
                                    {1, -2.5, 1e-7, -0.0, 1e300, true, false, nullptr, "x"})
                             << QByteArray(R"([1,-2.5,1e-07,-0,1e+300,true,false,null,"x"])");
    // 2^53 + 1 has no double of its own, so the literal already rounds to 9007199254740992. The
    // expected text has plain digits, with no exponent.
    QTest::newRow("large integer")
        << AmfValue(9007199254740993.0) << QByteArray("9007199254740992");
    // The way back compares NaN with NaN, so this row passes only if AmfValue equality accepts two
    // NaNs, unlike a plain comparison of doubles.
    QTest::newRow("non-finite") << AmfValue::strictArray({inf, -inf, std::nan("")})
                                << QByteArray(R"([{"$number":"Infinity"},{"$number":"-Infinity"},)"
                                              R"({"$number":"NaN"}])");
    QTest::newRow("undefined and unsupported")
        << AmfValue::strictArray({AmfValue(), AmfValue::unsupported()})
        << QByteArray(R"([{"$undefined":true},{"$unsupported":true}])");
    QTest::newRow("object keeps order and duplicates")
        << AmfValue::object({{"z", 1}, {"a", 2}, {"z", 3}}) << QByteArray(R"({"z":1,"a":2,"z":3})");
    // The first name decides whether an object is read as a tag, so this one is wrapped in
    // $object; bare, it would look like a date. In the next row the $ name comes second and needs
    // no wrapping.
    QTest::newRow("object with a $ name first") << AmfValue::object({{"$date", 1}, {"b", 2}})
                                                << QByteArray(R"({"$object":{"$date":1,"b":2}})");
    QTest::newRow("object with a $ name later")
        << AmfValue::object({{"a", 1}, {"$b", 2}}) << QByteArray(R"({"a":1,"$b":2})");
    QTest::newRow("empty object") << AmfValue::object() << QByteArray("{}");
    QTest::newRow("ecma") << AmfValue::ecmaArray({{"1", "x"}})
                          << QByteArray(R"({"$ecma":{"1":"x"}})");
    QTest::newRow("ecma with its own count")
        << AmfValue::ecmaArray({}, 4) << QByteArray(R"({"$ecma":{},"count":4})");
    QTest::newRow("typed") << AmfValue::typedObject("a.B", {{"x", AmfValue::strictArray()}})
                           << QByteArray(R"({"$typed":"a.B","props":{"x":[]}})");
    QTest::newRow("date") << AmfValue::date(1700000000000.0)
                          << QByteArray(R"({"$date":1700000000000})");
    QTest::newRow("date with timezone")
        << AmfValue::date(-1, -90) << QByteArray(R"({"$date":-1,"tz":-90})");
    QTest::newRow("xml") << AmfValue::xmlDocument("<a/>") << QByteArray(R"({"$xml":"<a/>"})");
    // The length is passed explicitly because the data starts with a zero byte, which would
    // otherwise end it.
    QTest::newRow("bytes") << AmfValue::byteArray(QByteArray("\0\xff", 2))
                           << QByteArray(R"({"$bytes":"AP8="})");
    // The quote, the backslash and the control characters are escaped, while the accented letter
    // and the emoji stay as raw UTF-8.
    QTest::newRow("escapes") << AmfValue("q\"b\\n\n\t\x01\u00e8\U0001F600")
                             << QByteArray("\"q\\\"b\\\\n\\n\\t\\u0001\u00e8\U0001F600\"");
}

void tst_AmfJson::mapping() {
    QFETCH(AmfValue, value);
    QFETCH(QByteArray, json);
    QCOMPARE(amfToJson(value, AmfJsonFormat::Compact), json);
    QString error;
    const std::optional<AmfValue> back = amfFromJson(json, &error);
    QVERIFY2(back, qPrintable(error));
    QCOMPARE(*back, value);
    // The count is compared by itself, so the check does not rest on value equality covering it.
    QCOMPARE(back->countHint(), value.countHint());
}

void tst_AmfJson::readsPlainJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<AmfValue>("value");
    QTest::newRow("whitespace") << QByteArray(" \n{ \"a\" : [ 1 , 2 ] ,\t\"b\":{ } }\r\n")
                                << AmfValue::object({{"a", AmfValue::strictArray({1, 2})},
                                                     {"b", AmfValue::object()}});
    // 1e400 is past the largest double, about 1.8e308, and must read as infinity, not fail.
    QTest::newRow("numbers") << QByteArray("[0, -0, 1E3, 2.5e-1, 1e400]")
                             << AmfValue::strictArray(
                                    {0, -0.0, 1000, 0.25, std::numeric_limits<double>::infinity()});
    QTest::newRow("escapes") << QByteArray(R"("\u00e8\ud83d\ude00\/\b\f")")
                             << AmfValue("\u00e8\U0001F600/\b\f");
    QTest::newRow("tag members in any spacing")
        << QByteArray(R"({ "$date" : 5 , "tz" : 60 })") << AmfValue::date(5, 60);
    // At the top level the inner object would be the tag for undefined; inside $ecma its name is
    // an ordinary entry name.
    QTest::newRow("names inside $ecma are plain") << QByteArray(R"({"$ecma":{"$undefined":true}})")
                                                  << AmfValue::ecmaArray({{"$undefined", true}});
    QTest::newRow("$number for a date")
        << QByteArray(R"({"$date":{"$number":"NaN"}})") << AmfValue::date(std::nan(""));
}

void tst_AmfJson::readsPlainJson() {
    QFETCH(QByteArray, json);
    QFETCH(AmfValue, value);
    QString error;
    const std::optional<AmfValue> read = amfFromJson(json, &error);
    QVERIFY2(read, qPrintable(error));
    QCOMPARE(*read, value);
}

// Without a format argument amfToJson() indents by two spaces per level. A tag object is spread
// over lines like any other, while an empty object stays {}.
void tst_AmfJson::indented() {
    const AmfValue v = AmfValue::object(
        {{"a", AmfValue::strictArray({1, AmfValue()})}, {"e", AmfValue::object()}});
    QCOMPARE(amfToJson(v), QByteArray("{\n"
                                      "  \"a\": [\n"
                                      "    1,\n"
                                      "    {\n"
                                      "      \"$undefined\": true\n"
                                      "    }\n"
                                      "  ],\n"
                                      "  \"e\": {}\n"
                                      "}"));
    QCOMPARE(amfFromJson(amfToJson(v)), std::optional<AmfValue>(v));
}

void tst_AmfJson::amf0BytesSurviveJson() {
    // A command body as a peer sends it: the JSON form encodes back to the same bytes.
    const QByteArray body = hex("02 0007 636f6e6e656374 00 3ff0000000000000"
                                "03 0003 617070 02 0004 63686174 0004 66706164 01 00 0000 09"
                                "08 00000005 0001 30 06 0000 09"
                                "10 0001 54 0001 64 0b 4070000000000000 fff6 0000 09"
                                "0a 00000003 0d 0f 00000004 3c612f3e 05");
    const std::optional<AmfValueList> values = Amf0Decoder::decodeAll(body);
    QVERIFY(values);
    for (const AmfJsonFormat format : {AmfJsonFormat::Compact, AmfJsonFormat::Indented}) {
        // A JSON text holds one value, so the command's values are wrapped in an array here and
        // taken out again with items().
        const QByteArray json = amfToJson(AmfValue::strictArray(*values), format);
        const std::optional<AmfValue> back = amfFromJson(json);
        QVERIFY2(back, json.constData());
        QCOMPARE(Amf0Encoder::encodeAll(back->items()).toHex(' '), body.toHex(' '));
    }
}

void tst_AmfJson::errors_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray("") << "input ends early";
    QTest::newRow("trailing text") << QByteArray("1 2") << "text after the value (byte 2)";
    QTest::newRow("unknown tag") << QByteArray(R"({"$nope":1})") << "unknown tag";
    QTest::newRow("bad base64") << QByteArray(R"({"$bytes":"@@"})") << "bad base64";
    QTest::newRow("extra member") << QByteArray(R"({"$xml":"","x":1})") << "expected '}'";
    QTest::newRow("typed without props") << QByteArray(R"({"$typed":"A"})") << "expected \"props\"";
    QTest::newRow("bad count") << QByteArray(R"({"$ecma":{},"count":-1})")
                               << "bad ECMA array count";
    QTest::newRow("bad timezone") << QByteArray(R"({"$date":1,"tz":1.5})") << "bad date timezone";
    QTest::newRow("bad $number") << QByteArray(R"({"$number":"1"})") << "unknown $number";
    QTest::newRow("lone surrogate") << QByteArray(R"("\ud800x")") << "lone surrogate";
    QTest::newRow("raw control") << QByteArray("\"a\nb\"") << "control character";
    // c3 opens a two-byte character, but 28 cannot continue it. The next two rows have the right
    // shape and are still refused: c0 af spells a slash in two bytes, and ed a0 80 is the
    // surrogate U+D800.
    QTest::newRow("not utf-8") << QByteArray("[\"\xc3\x28\"]") << "not UTF-8";
    QTest::newRow("overlong utf-8") << QByteArray("\"\xc0\xaf\"") << "not UTF-8";
    QTest::newRow("utf-8 surrogate") << QByteArray("\"\xed\xa0\x80\"") << "not UTF-8";
    QTest::newRow("unterminated") << QByteArray("[\"a") << "unterminated string";
    // JSON has no hexadecimal numbers: the value ends after 0, and x10 is left over.
    QTest::newRow("hex number") << QByteArray("0x10") << "text after the value";
    QTest::newRow("nan word") << QByteArray("nan") << "unknown word";
    QTest::newRow("leading plus") << QByteArray("+1") << "not a JSON value";
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << "expected ':'";
    // The brackets never close, yet depth must be the reported cause, so the nesting limit has to
    // act before the input runs out.
    QTest::newRow("too deep") << QByteArray(300, '[') << "nesting too deep";
}

void tst_AmfJson::errors() {
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!amfFromJson(json, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// The .moc include after this holds the meta-object code that Q_OBJECT needs, and it must come
// after the class definition.
QTEST_APPLESS_MAIN(tst_AmfJson)
#include "tst_amfjson.moc"
