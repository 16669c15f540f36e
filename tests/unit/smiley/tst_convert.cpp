/*
 * Checks the text side of the smiley view without drawing: the list of picture names, the split of
 * a chat line into markup and faces, the reduction of HTML to plain text, and the renaming of
 * reserved names in what a user types. Apart from the vocabulary test, the tests come in pairs: a
 * _data method fills a table, and Qt Test runs the method of the same base name once per row,
 * which fetches its cells by column name. No state passes from one test to another.
 */
#include "htmlsubset.h"
#include "richline.h"
#include "smileyvocabulary.h"

#include <QTest>

using namespace smiley;

using FaceList = QList<std::pair<QString, int>>;
// The alias is needed here because the comma inside the pair would split the macro's argument in
// two.
Q_DECLARE_METATYPE(FaceList)

class tst_convert : public QObject {
    Q_OBJECT
private slots:
    void vocabulary();
    void convert_data();
    void convert();
    void plainText_data();
    void plainText();
    void rename_data();
    void rename();
};

void tst_convert::vocabulary() {
    const QStringList &names = smiley::vocabulary();
    QCOMPARE(names.size(), 69);
    // Going through a set catches duplicates, which the list's size alone would let pass.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), 69);
    // The order decides what step 1 removes first; spot-check its landmarks.
    QCOMPARE(names.first(), u"infoMsg"_qs);
    QCOMPARE(names.indexOf(u"warning"_qs), 8);
    QCOMPARE(names.indexOf(u"FoToSend"_qs), 47);
    QCOMPARE(names.last(), u"OpPvtY"_qs);
    for (const QString &name : pickerNames())
        QVERIFY2(names.contains(name), qPrintable(name));
    QCOMPARE(pickerNames().size(), 27);
    for (const QString &name : names) {
        // Colons mark both ends of a code, so a name holding one could not be told from the end of
        // its code.
        QVERIFY(!name.contains(u':'));
        QVERIFY(isVocabularyName(name));
    }
    QVERIFY(!isVocabularyName(u"Smile"));
}

void tst_convert::convert_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("mess");
    QTest::addColumn<FaceList>("faces");

    // A face's index is the number of visible characters before its code, other codes left out,
    // plus one: "ab" gives 2 + 1 = 3, and "abcd" gives 4 + 1 = 5.
    QTest::newRow("worked example") << "ab:smile:cd:wink:e"
                                    << "abcde" << FaceList{{"smile", 3}, {"wink", 5}};
    QTest::newRow("tags take no room") << "<b>ab</b>:smile:"
                                       << "<b>ab</b>" << FaceList{{"smile", 3}};
    QTest::newRow("no codes") << "<font color='#666666'>ciao a tutti</font>"
                              << "<font color='#666666'>ciao a tutti</font>" << FaceList{};
    QTest::newRow("outside the vocabulary") << "a :hello: b :Smile:"
                                            << "a :hello: b :Smile:" << FaceList{};
    QTest::newRow("side by side") << ":smile::wink:"
                                  << "" << FaceList{{"smile", 1}, {"wink", 1}};
    // Only the first ":up:" is cut out, leaving "up:", yet both overlapping codes are reported.
    // The second starts at offset 3; less the 4 characters of the first code, plus one, that gives
    // 0.
    QTest::newRow("shared colon") << ":up:up:"
                                  << "up:" << FaceList{{"up", 1}, {"up", 0}};
    // The tag breaks the code in the markup, so nothing is cut there, but the visible text still
    // reads ":smile:" after "x" and yields a face.
    QTest::newRow("split by a tag") << "x:sm<b>ile:</b>y"
                                    << "x:sm<b>ile:</b>y" << FaceList{{"smile", 2}};
    QTest::newRow("status code first")
        << ":DonnaC: <FONT COLOR='#000000'><B>@anna: </B>ciao</FONT>"
        << " <FONT COLOR='#000000'><B>@anna: </B>ciao</FONT>" << FaceList{{"DonnaC", 1}};
    QTest::newRow("entities count once") << "a&lt;b&amp;:smile:"
                                         << "a&lt;b&amp;" << FaceList{{"smile", 5}};
    QTest::newRow("line breaks count once") << "a<br>b\n:wink:"
                                            << "a<br>b\n"
                                            << FaceList{{"wink", 5}};
    QTest::newRow("spaces are kept") << "a    :cool:"
                                     << "a    " << FaceList{{"cool", 6}};
    // The reverse case: the code is cut from the markup, but an attribute is not visible text, so
    // no face is reported.
    QTest::newRow("code in an attribute") << "<a href=':smile:'>x</a>"
                                          << "<a href=''>x</a>" << FaceList{};
    // Cutting ":wink:" out joins the rest into a new ":smile:", which stays because the turn of
    // smile has already passed by then.
    QTest::newRow("removal in vocabulary order") << ":sm:wink:ile:"
                                                 << ":smile:" << FaceList{{"wink", 4}};
    QTest::newRow("warning notice")
        << "<FONT COLOR='#0000CC'><B>:warning: avviso: x</B></FONT>"
        << "<FONT COLOR='#0000CC'><B> avviso: x</B></FONT>" << FaceList{{"warning", 1}};
}

void tst_convert::convert() {
    QFETCH(QString, line);
    QFETCH(QString, mess);
    QFETCH(FaceList, faces);
    const RichLine rich = converStringToRich(line);
    QCOMPARE(rich.mess, mess);
    FaceList got;
    for (const Face &face : rich.faces) {
        QVERIFY(face.index.has_value());
        got.append({face.src.value<PictureKind>().name(), *face.index});
    }
    QCOMPARE(got, faces);
}

void tst_convert::plainText_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    const QString br{QChar(QChar::LineSeparator)};
    QTest::newRow("entities") << "&lt;b&gt; &amp;&quot;&#65;&#x42;&nbsp;&bogus;"
                              << QString::fromUtf16(u"<b> &\"AB\u00a0&bogus;");
    // The carriage return and the line feed each count as a break, so "\r\n" gives two separators.
    QTest::newRow("breaks") << "a<br>b<BR/>c\r\nd"
                            << "a" + br + "b" + br + "c" + br + br + "d";
    QTest::newRow("paragraphs join once") << "<p>a</p><p></p><p>b</p>"
                                          << "a" + br + "b";
    QTest::newRow("outer paragraph adds nothing") << "<p>abc</p>"
                                                  << "abc";
    // Only the tags go; what stands between the script tags stays as ordinary text.
    QTest::newRow("unknown tags dropped") << "<img src='http://x/y.png'>a<script>b</script>"
                                          << "ab";
    QTest::newRow("comments dropped") << "a<!-- <b>x</b> -->b<!DOCTYPE html>c"
                                      << "abc";
    QTest::newRow("not a tag") << "1 < 2 > 0 <3"
                               << "1 < 2 > 0 <3";
    QTest::newRow("unclosed tag is text") << "a<b c='d"
                                          << "a<b c='d";
    QTest::newRow("controls dropped, tab kept")
        << QString::fromUtf16(u"a\u0001\tb\u007f") << "a\tb";
}

void tst_convert::plainText() {
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QCOMPARE(htmlPlainText(html), plain);
}

void tst_convert::rename_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    // The replacement works on substrings, not on words or codes, so "right" changes inside
    // "bright" too.
    QTest::newRow("inside words") << "bright leftover"
                                  << "bRight Leftover";
    // Changing the case of one letter is enough, because names are matched case-sensitively and
    // the new spelling is no longer a reserved name.
    QTest::newRow("codes") << ":warning: :infoMsg: :FoToSend: :left::right:"
                           << ":Warning: :InfoMsg: :FoToSenD: :Left::Right:";
    QTest::newRow("case-sensitive") << "Warning LEFT Right"
                                    << "Warning LEFT Right";
}

void tst_convert::rename() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QCOMPARE(renameReserved(typed), sent);
    // Whatever the user types, no reserved icon survives the conversion.
    for (const Face &face : converStringToRich(renameReserved(typed)).faces)
        QVERIFY(!reservedNames().contains(face.src.value<PictureKind>().name()));
}

QTEST_APPLESS_MAIN(tst_convert)
#include "tst_convert.moc"
