#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The picture names that a line may carry as codes (":" + name + ":").
namespace smiley {

// All 69 names, in the order in which their codes are cut out of a line.
const QStringList &vocabulary();
// Their codes, in the same order.
const QStringList &vocabularyCodes();
// The 27 names the picker offers, in its order.
const QStringList &pickerNames();
// Names only the system writes; typed text is renamed so it cannot form their codes.
const QStringList &reservedNames();

bool isVocabularyName(QStringView name);
// The longest name, so a scan can reject a long run between two colons at once.
int longestName();
QString codeOf(const QString &name);

// Outgoing text: "warning" -> "Warning", "left" -> "Left", "right" -> "Right",
// "infoMsg" -> "InfoMsg", "FoToSend" -> "FoToSenD", case-sensitive, inside words too.
QString renameReserved(QString text);

} // namespace smiley
