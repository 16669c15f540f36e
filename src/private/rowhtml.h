#pragma once

#include <QString>

// A row's HTML made safe for the list's styled text: rows carry the beginnings of lines that
// other people wrote, cut at 40 characters wherever that falls. Only b, i, u, br and font with
// a colour pass as tags; any other tag, or a tag left open by the cut, shows as text, so that
// nothing (an <img> above all) is ever fetched.
QString safeRowHtml(const QString &html);
