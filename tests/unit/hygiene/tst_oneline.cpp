#include "htmlsubset.h"
#include "utility.h"

#include <QTest>

// The line-break rule for text from the network: whatever it holds, the chat views' own HTML
// reader finds no line break in what the rule leaves, and markup that breaks no line stays.
class tst_oneline : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void noBreakSurvives_data();
    void noBreakSurvives();
};

namespace {
QString ch(char16_t c) {
    return QString(QChar(c));
}
} // namespace

void tst_oneline::cases_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "ciao a tutti"
                           << "ciao a tutti";
    QTest::newRow("markup kept") << "<b>ciao</b> <font color='#ff0000'>x</font> &amp; &lt;br&gt;"
                                 << "<b>ciao</b> <font color='#ff0000'>x</font> &amp; &lt;br&gt;";
    QTest::newRow("CR LF") << "a\r\nb"
                           << "a  b";
    QTest::newRow("separators") << "a" + ch(0x2028) + ch(0x2029) + "b"
                                << "a  b";
    QTest::newRow("VT FF NEL") << "a\x0b\x0c" + ch(0x85) + "b"
                               << "a   b";
    QTest::newRow("decimal entities") << "a&#10;b&#13;c&#0008232;d&#8233;e"
                                      << "a b c d e";
    QTest::newRow("hex entities") << "a&#xA;b&#X0d;c&#x2028;d&#x2029;e&#x85;f"
                                  << "a b c d e f";
    QTest::newRow("other entities kept") << "&#65;&#x263A;&#9;"
                                         << "&#65;&#x263A;&#9;";
    QTest::newRow("entity without its semicolon") << "a&#10 b"
                                                  << "a&#10 b";
    QTest::newRow("br tags") << "a<br>b<BR/>c<br />d</br>e<br clear=all>f"
                             << "a b c d e f";
    QTest::newRow("p tags") << "a<p>b</P>c<p align=\"left\">d"
                            << "a b c d";
    QTest::newRow("look-alike tags kept") << "<bra>x</bra><pre>y</pre><b>z</b>"
                                          << "<bra>x</bra><pre>y</pre><b>z</b>";
    QTest::newRow("tag without an end") << "a<br"
                                        << "a<br";
    QTest::newRow("a removal forms no tag") << "<<br>p>x"
                                            << "< p>x";
    QTest::newRow("a break inside an entity") << "&#\n10;"
                                              << " ";
    QTest::newRow("nested entity") << "&#&#10;10;"
                                   << "&#32;";
}

void tst_oneline::cases() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(utility::oneLine(in), out);
}

void tst_oneline::noBreakSurvives_data() {
    QTest::addColumn<QString>("in");
    QString mix;
    for (int i = 0; i < 900; ++i)
        mix += ch(i % 3 == 0 ? 0x2028 : i % 3 == 1 ? u'\r' : u'\n');
    QTest::newRow("900 separators, CR and LF") << mix;
    QString every;
    for (const char *piece : {"&#10;", "&#x0a;", "&#0000013;", "&#x2028;", "&#8233;", "<br>",
                              "</BR>", "<p>", "</p>", "<P\nclass=x>", "<br title=\">\">"})
        every += QString::fromLatin1(piece) + "x";
    QTest::newRow("every entity and tag") << every;
    QTest::newRow("a space completing an entity") << "&#\n10;&#x<br>2028;&#10\r;";
    QTest::newRow("nested entity") << "&#&#10;10;";
}

void tst_oneline::noBreakSurvives() {
    QFETCH(QString, in);
    const QString shown = smiley::htmlPlainText(utility::oneLine(in));
    QVERIFY2(!shown.contains(QChar(QChar::LineSeparator)), qPrintable(shown.toHtmlEscaped()));
    QVERIFY(!shown.contains(QChar(QChar::ParagraphSeparator)));
    // The rule is why: the raw text breaks lines.
    QVERIFY(smiley::htmlPlainText(in).contains(QChar(QChar::LineSeparator)) ||
            smiley::htmlPlainText(in).contains(QChar(QChar::ParagraphSeparator)));
}

QTEST_GUILESS_MAIN(tst_oneline)
#include "tst_oneline.moc"
