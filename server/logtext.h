#pragma once

#include <QString>

namespace devserver {

// Text a client chose, made safe for one log line: line breaks, tabs and every other control
// or line-separating character are written as escapes (\n, \r, \t, \u001b, ...), and so is the
// backslash itself, so that no chat line can look like a line of the log.
QString logText(const QString &text);

} // namespace devserver
