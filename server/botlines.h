#pragma once

#include <QString>
#include <QStringList>

namespace devserver::botlines {

// What demo bots say, in Italian, with smiley codes the client shows as pictures. "%1" in a
// line stands for the nick it answers or greets (without its "@").
const QStringList &publicLines();
const QStringList &greetings();
const QStringList &privateReplies();
const QStringList &firstPrivateReplies();

// A public line as a client sends it: the text in the sender's colour.
QString styled(const QString &text, const QString &color);

} // namespace devserver::botlines
