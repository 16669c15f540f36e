/*
 * Splits arguments into positionals and options by a table of value counts, stopping at the first
 * mistake.
 */
#include "toolarguments.h"

bool ToolArguments::parse(const QStringList &args, const QHash<QString, int> &valueCounts) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // "-" and a bare "--" count as positionals.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            m_positional.append(arg);
            continue;
        }
        if (!valueCounts.contains(arg)) {
            m_error = QStringLiteral("unknown option %1").arg(arg);
            return false;
        }
        const int count = valueCounts.value(arg);
        // With three arguments and --call at index 1, 1 + 2 reaches 3: one value is missing.
        if (count > 0 && i + count >= args.size()) {
            m_error = QStringLiteral("%1 needs %2 value(s)").arg(arg).arg(count);
            return false;
        }
        // Prepending puts the last use first, where values() looks.
        m_options[arg].prepend(args.mid(i + 1, count));
        i += count;
    }
    return true;
}

QString ToolArguments::value(const QString &option, const QString &fallback) const {
    const QStringList v = values(option);
    return v.isEmpty() ? fallback : v.first();
}
