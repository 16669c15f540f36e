#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The command line of one tool command: positional arguments, and options that take one or
// more values ("--call METHOD JSON") or none ("--hex"), each possibly repeated.
class ToolArguments {
public:
    // `valueCounts` names every option the command knows with the number of values it takes.
    // False on an unknown option or a missing value (see error()).
    bool parse(const QStringList &args, const QHash<QString, int> &valueCounts);

    QStringList positional() const { return m_positional; }
    bool has(const QString &option) const { return m_options.contains(option); }
    // The values of the last use of an option, or of every use.
    QStringList values(const QString &option) const { return m_options.value(option).value(0); }
    QString value(const QString &option, const QString &fallback = {}) const;
    QList<QStringList> allValues(const QString &option) const {
        return QList<QStringList>(m_options.value(option).crbegin(),
                                  m_options.value(option).crend());
    }
    QString error() const { return m_error; }

private:
    QStringList m_positional;
    QHash<QString, QList<QStringList>> m_options; // latest use first
    QString m_error;
};
