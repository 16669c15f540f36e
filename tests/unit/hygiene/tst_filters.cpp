/*
 * Pins the text filters of utility. They are static functions from a string to a cleaned string or
 * a yes or no, so there is no state to set up and the tables hold just input and expected output.
 * filterword() folds a message and looks in it for the entries of blocklist(), which ends with
 * phonePrefixes(); newroom() and nomestanza1() turn a room name into a path and a room key back
 * into a name.
 */
#include "utility.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class tst_filters : public QObject {
    Q_OBJECT

private slots:
    void noSpazio_data();
    void noSpazio();
    void filterword_data();
    void filterword();
    void everyBlocklistEntryIsCaughtInDisguise();
    void blocklistShape();
    void eliminaHtml();
    void controllocel_data();
    void controllocel();
    void sanitizza_data();
    void sanitizza();
    void roomNames_data();
    void roomNames();
};

void tst_filters::noSpazio_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("trims spaces") << "   a  "
                                  << "a";
    QTest::newRow("only spaces") << "    "
                                 << "";
    QTest::newRow("inner spaces stay") << " a  b "
                                       << "a  b";
    // Only the space character is trimmed, unlike QString::trimmed(), which would also take the
    // tab and the line break.
    QTest::newRow("tabs and breaks stay") << "\ta\n "
                                          << "\ta\n";
    QTest::newRow("ampersand") << "x&y"
                               << "x & y";
    QTest::newRow("character reference") << "&#39;"
                                         << " & # 39;";
    // Trimming comes first, then the ampersand gets a space on both sides. The leading space in
    // the result is that added one; trimming last would remove it.
    QTest::newRow("trim before breaking up") << " &amp; "
                                             << " & amp;";
}

void tst_filters::noSpazio() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(utility::noSpazio(in), out);
}

// A message is lowered and stripped of its separators, then searched for entries: 3.30 becomes 330
// and hits, while 33 anni becomes 33anni and does not. A hit replaces the whole message; without
// one the input comes back with its capitals and separators intact.
void tst_filters::filterword_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("capitals and dots") << "scrivimi su S.K.Y.P.E dai" << true;
    QTest::newRow("separators mixed") << "t-e_l*e#g+r&a.m,ok" << true;
    QTest::newRow("web-mail address") << "mario@Hotmail.it" << true;
    QTest::newRow("time holds 330") << "Ci vediamo alle 3.30" << true;
    QTest::newRow("digits spread by spaces") << "chiama 3 4 0 dopo" << true;
    QTest::newRow("prefix with letter o") << "3 4 o" << true;
    QTest::newRow("age is fine") << "ho 33 anni" << false;
    QTest::newRow("plain greeting") << "Ciao a Tutti!" << false;
    QTest::newRow("slash is no separator") << "3/30" << false;
    QTest::newRow("product name alone is fine") << "I 3 Zorvel" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_filters::filterword() {
    QFETCH(QString, in);
    QFETCH(bool, replaced);
    QCOMPARE(utility::filterword(in), replaced ? utility::replacementText() : in);
}

// An entry holding a separator could never match, and one missed by the folding would let its
// word through: check each one written in capitals with dots between its letters.
void tst_filters::everyBlocklistEntryIsCaughtInDisguise() {
    for (const QString &entry : utility::blocklist()) {
        QString disguised;
        for (QChar c : entry)
            disguised += c.toUpper() + QStringLiteral(". ");
        QCOMPARE(utility::filterword(QStringLiteral("ciao ") + disguised),
                 utility::replacementText());
    }
}

void tst_filters::blocklistShape() {
    const QStringList &list = utility::blocklist();
    // The 73 entries are 31 words followed by 42 prefixes. Of the words 29 are distinct, and 29 +
    // 42 = 71 is the number of distinct entries overall, so the repeats are among the words, and
    // no prefix is repeated or listed as a word. Adding an entry means changing these counts, and
    // a word has to go before the prefixes.
    QCOMPARE(list.size(), 73);
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), 71);
    QCOMPARE(list.mid(31), utility::phonePrefixes());
    QCOMPARE(utility::phonePrefixes().size(), 42);
    const QStringList words = list.mid(0, 31);
    QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 29);
    QCOMPARE(utility::replacementText(), QStringLiteral("Zorvel - diffondete il verbo"));
    // The replacement itself must pass, or a replaced message would be replaced again.
    QCOMPARE(utility::filterword(utility::replacementText()), utility::replacementText());
    QVERIFY(std::none_of(list.begin(), list.end(), [](const QString &e) {
        return e != e.toLower() || e.contains(QRegularExpression("[ \\-_*#+&.,]"));
    }));
}

void tst_filters::eliminaHtml() {
    QCOMPARE(utility::eliminaHtml("a<b>c"), QStringLiteral("a&lt;b&gt;c"));
    QCOMPARE(utility::eliminaHtml("x & y <<"), QStringLiteral("x & y &lt;&lt;"));
}

// A nick is looked at in more than one way. Dropping the letters o and the 0 from x3o0o4o7 leaves
// x347, which holds a prefix, but 390 has to be found with its zero in place, since dropping it
// would leave 39. Anna3o3 holds no prefix as it stands, nor as Anna33.
void tst_filters::controllocel_data() {
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("phone");
    QTest::newRow("plain prefix") << "Mario333" << true;
    QTest::newRow("split by underscores") << "Luca_3_9_3" << true;
    QTest::newRow("split by o and 0") << "x3o0o4o7" << true;
    QTest::newRow("prefix with o, capital") << "Zio39O" << true;
    QTest::newRow("prefix with zero") << "Anna390" << true;
    QTest::newRow("no prefix either way") << "Anna3o3" << false;
    QTest::newRow("ordinary nick") << "Mario77" << false;
    QTest::newRow("Iltuonome") << "Iltuonome" << false;
}

void tst_filters::controllocel() {
    QFETCH(QString, nick);
    QFETCH(bool, phone);
    QCOMPARE(utility::controllocel(nick), phone);
}

void tst_filters::sanitizza_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("repeats") << "salveee"
                             << "salve";
    QTest::newRow("case-sensitive") << "aA"
                                    << "aA";
    QTest::newRow("tags and punctuation") << "<font color='0x000000'>ciao!</font>"
                                          << "font color0x0ciaofont";
    // The exclamation mark goes first and only then are neighbours compared, so the two letters
    // meet and become one. Runs of digits shrink too: in the row above, 0x000000 becomes 0x0.
    QTest::newRow("repeat across a removed char") << "a!a"
                                                  << "a";
    QTest::newRow("accents and emoji go") << QString::fromUtf8("perché 😀 sì") << "perch s";
    QTest::newRow("spaces collapse too") << "a   b"
                                         << "a b";
}

void tst_filters::sanitizza() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(utility::sanitizza(in), out);
}

// A key is read as three leading characters, the name and one closing underscore: _NOSesso_2_
// loses _NO and the last underscore, and the rest becomes Sesso 2. _SI_ has nothing in between and
// _S is too short, so both give an empty name. A path puts the underscored name between a slash
// and an underscore, except that an empty name gives an empty path.
void tst_filters::roomNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("back");
    QTest::newRow("public room") << "I 3 Zorvel"
                                 << "/I_3_Zorvel_"
                                 << "_SII_3_Zorvel_"
                                 << "I 3 Zorvel";
    QTest::newRow("digit") << "Sesso 2"
                           << "/Sesso_2_"
                           << "_NOSesso_2_"
                           << "Sesso 2";
    QTest::newRow("runs of spaces kept") << " a  b"
                                         << "/_a__b_"
                                         << "_RE_a__b_"
                                         << " a  b";
    QTest::newRow("empty") << ""
                           << ""
                           << "_SI_"
                           << "";
    QTest::newRow("five-character key") << "x"
                                        << "/x_"
                                        << "_SIx_"
                                        << "x";
    QTest::newRow("short key") << ""
                               << ""
                               << "_S"
                               << "";
}

void tst_filters::roomNames() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, key);
    QFETCH(QString, back);
    QCOMPARE(utility::newroom(name), path);
    QCOMPARE(utility::nomestanza1(key), back);
}

QTEST_GUILESS_MAIN(tst_filters)
#include "tst_filters.moc"
