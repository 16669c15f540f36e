#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;

// Text filters and the burst and repetition flood checks. The filters are
// pure; the flood checks keep state per instance.
class utility : public QObject {
    Q_OBJECT
public:
    explicit utility(Clock *clock, QObject *parent = nullptr);
    ~utility() override;

    // Filters.
    static QString noSpazio(const QString &text);
    static QString filterword(const QString &text);
    static QString eliminaHtml(const QString &text);
    static bool controllocel(const QString &text);
    static QString sanitizza(const QString &text);
    static QString newroom(const QString &name);
    static QString nomestanza1(const QString &key);
    // Text from the network as one shown line: every line break it could make in a chat view
    // (CR, LF, VT, FF, NEL, U+2028, U+2029, the numeric entities of these, <br> and <p> tags)
    // becomes a space. Markup that breaks no line is kept.
    static QString oneLine(const QString &html);

    static const QStringList &blocklist();
    static const QStringList &phonePrefixes();
    static QString replacementText();

    // Flood checks: true when the message may go. Every call updates the state.
    bool floodtempo();
    bool floodparole(const QString &text);

    // Similarity ratio: 100 minus the edit distance as a percentage of the longer length, cut to
    // an integer; two empty texts give 0.
    static int similarity(const QString &a, const QString &b);
    // Levenshtein distance over UTF-16 units, case-sensitive.
    static int editDistance(const QString &a, const QString &b);

    std::optional<qint64> tempo1;
    std::optional<qint64> tempo2;
    int ii = 0;
    QStringList myMessages;
    QList<int> distance;

private:
    Clock *m_clock;
};
