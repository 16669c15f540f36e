#pragma once

#include <QString>

// The private lines as they are kept in histories and shown in private windows, and the texts
// of a conversation's row in the list of conversations.
namespace pvtLines {

// A peer's line, or a refusal notice: the sender's status icon, the nick in brown (red when it
// is the user's own), the line.
QString peerLine(const QString &sender, const QString &status, const QString &line);
// The user's own copy of a line sent to a peer.
QString ownCopy(const QString &line);
// "[ nick DISCONNESSO]" and the like, in grey.
QString statusLine(const QString &nick, const QString &text);

// A row's fields are plain text: what the list shows in colour and bold is made from them
// (rowLabel2Html, rowLabel3Html) on the list's way to the screen.

// The beginning of a line as a row shows it: its first 40 characters and "...". They are the
// line's own, as the peer sent them; only the list's safe styled text shows them.
QString summary(const QString &line);
// label2 of a row after a received line; a received photo reads "Hai ricevuto una foto!".
QString receivedLabel2(const QString &line);
// label2 of a row after a sent line.
QString sentLabel2(const QString &line);
// label2 of a conversation opened from a window before any line passed.
QString openedLabel2();
// label3: the unread count, empty when nothing is unread.
QString unreadNote(int count);

// The shown forms: label2 in small grey type with its heading in bold, label3 in red; the
// summary in label2 goes through the list's safe styled text (safeRowHtml).
QString rowLabel2Html(const QString &label2);
QString rowLabel3Html(const QString &label3);

} // namespace pvtLines
