#include "utility.h"

// Words and prefixes that replace a whole message when they occur in its folded copy.
const QStringList &utility::phonePrefixes() {
    static const QStringList prefixes{"32o", "390", "39o", "391", "392", "393", "330", "33o", "333",
                                      "334", "335", "336", "337", "338", "339", "360", "362", "361",
                                      "36o", "363", "366", "368", "340", "34o", "343", "347", "346",
                                      "348", "349", "320", "323", "327", "328", "329", "380", "38o",
                                      "383", "388", "389", "350", "370", "324"};
    return prefixes;
}

const QStringList &utility::blocklist() {
    static const QStringList list = [] {
        QStringList words{// other chat and video chat services
                          "skype", "whatsapp", "telegram", "snapchat", "instagram", "facebook",
                          "messenger", "viber", "badoo", "tinder", "omegle", "chatroulette",
                          "camfrog", "paltalk", "hangouts", "meetic", "livejasmin",
                          // web-mail addresses without their dot
                          "hotmailit", "hotmailcom", "gmailcom", "yahooit", "liberoit",
                          "virgilioit", "tiscaliit",
                          // a link shortener
                          "bitly",
                          // persons
                          "ermenegildo", "gertrude", "ottorino",
                          // formed from the product's short name
                          "nozorvel",
                          // listed twice; a substring search does not mind
                          "skype", "whatsapp"};
        return words + phonePrefixes();
    }();
    return list;
}

QString utility::replacementText() {
    return QStringLiteral("Zorvel - diffondete il verbo");
}
