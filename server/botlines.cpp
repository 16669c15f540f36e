/*
 * Holds the bots' texts as four fixed lists, plus the wrapper that colours a public line. Each
 * list is a function-local static, built on the first call and then handed out by reference, so
 * callers share one copy. The two lists that address somebody carry %1 in every line, the other
 * two in none, and that decides whether a nick has to be filled in.
 */
#include "botlines.h"

namespace devserver::botlines {

// No line here has a %1, so each is complete as it stands. The accented letters become UTF-16 when
// compiled, so the file must stay in the encoding the compiler reads it in.
const QStringList &publicLines() {
    static const QStringList lines{
        QStringLiteral("ciao a tutti :smile:"),
        QStringLiteral("buonasera stanza :wink:"),
        QStringLiteral("che caldo oggi... :faint:"),
        QStringLiteral("qualcuno di Milano? :ask:"),
        QStringLiteral("io sono di Napoli :cool:"),
        QStringLiteral("chi ha visto la partita ieri sera? :clap:"),
        QStringLiteral("che noia il lunedì :zzz:"),
        QStringLiteral("oggi pizza per cena :yeah:"),
        QStringLiteral("qualcuno accende la cam? :grin:"),
        QStringLiteral("bella musica stasera :whistle:"),
        QStringLiteral("sto lavorando ancora... :sad:"),
        QStringLiteral("finalmente venerdì!! :yeah: :yeah:"),
        QStringLiteral("buona notte a chi va a dormire :zzz:"),
        QStringLiteral("ma qui nessuno scrive? :rolleyes:"),
        QStringLiteral("eccomi tornata :heart:"),
        QStringLiteral("che film mi consigliate? :read:"),
        QStringLiteral("piove da tre giorni :sad:"),
        QStringLiteral("il mio gatto mi guarda male :meow:"),
        QStringLiteral("il cane vuole uscire, torno subito :woof:"),
        QStringLiteral("un caffè per tutti? :up:"),
        QStringLiteral("ahahah troppo forte :jgrin:"),
        QStringLiteral("non ci credo :shocked:"),
        QStringLiteral("oggi sono di buon umore :smile:"),
        QStringLiteral("chi viene al mare domenica? :cool:"),
        QStringLiteral("sto morendo di fame :tongue:"),
        QStringLiteral("buongiorno stanza, che si dice? :awe:"),
        QStringLiteral("saluti dalla Sicilia :flag:"),
        QStringLiteral("mi è appena nato un nipotino :baby: :heart:"),
        QStringLiteral("mamma mia che traffico stamattina :evil:"),
        QStringLiteral("sono arrossita :red:"),
        QStringLiteral("vado a fare la spesa, a dopo :wink:"),
        QStringLiteral("ma che ore sono? :ask:"),
    };
    return lines;
}

// Each line takes one argument: with "Luca81" the first becomes "ciao Luca81 :smile:".
const QStringList &greetings() {
    static const QStringList lines{
        QStringLiteral("ciao %1 :smile:"),
        QStringLiteral("benvenuto %1 :wink:"),
        QStringLiteral("ehi %1, come va? :grin:"),
        QStringLiteral("ben arrivato %1 :up:"),
    };
    return lines;
}

// Without a %1, calling arg() on one of these would change nothing and make Qt warn about a
// missing argument.
const QStringList &privateReplies() {
    static const QStringList lines{
        QStringLiteral("ahah sì :grin:"),
        QStringLiteral("davvero? :shocked:"),
        QStringLiteral("anche io :smile:"),
        QStringLiteral("di dove sei? :ask:"),
        QStringLiteral("io lavoro in ufficio, e tu? :read:"),
        QStringLiteral("che bello :heart:"),
        QStringLiteral("scusa ero distratto, dicevi? :rolleyes:"),
        QStringLiteral("mi fai ridere :jgrin:"),
        QStringLiteral("ora devo andare, a dopo :wink:"),
        QStringLiteral("hai la cam? :cool:"),
    };
    return lines;
}

// As with the greetings, the nick has to be put in before a line is sent, or the reader would see
// a bare %1.
const QStringList &firstPrivateReplies() {
    static const QStringList lines{
        QStringLiteral("ciao %1! :smile:"),
        QStringLiteral("ehi %1, piacere :wink:"),
        QStringLiteral("ciao %1, tutto bene? :grin:"),
    };
    return lines;
}

// The two-argument arg() fills both places in one pass, so what is put in is not searched again
// for place markers, as it would be with chained calls.
QString styled(const QString &text, const QString &color) {
    return QStringLiteral("<font color='%1'>%2</font>").arg(color, text);
}

} // namespace devserver::botlines
