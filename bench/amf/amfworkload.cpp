#include "amfworkload.h"

#include "amf0.h"

using namespace rtmp;

namespace {

AmfWorkload connectCommand() {
    AmfWorkload w;
    w.name = QStringLiteral("connect");
    const AmfValue commandObject = AmfValue::object({
        {"app", "videozorvelchat/I_3_Zorvel_"},
        {"flashVer", "LNX 11,2,202,635"},
        {"swfUrl", "app:/zorvel.swf"},
        {"tcUrl", "rtmp://chat.example.net:1935/videozorvelchat/I_3_Zorvel_"},
        {"fpad", false},
        {"capabilities", 239},
        {"audioCodecs", 3575},
        {"videoCodecs", 252},
        {"videoFunction", 1},
        {"pageUrl", "app:/zorvel.html"},
        {"objectEncoding", 0},
    });
    w.values = {"connect",
                1,
                commandObject,
                "@marco_1984",
                "UomoC",
                "34",
                "",
                "guestAndroid",
                "android:4",
                "",
                "",
                "a81f0c2d9e4b7730"};
    return w;
}

AmfWorkload userList() {
    AmfWorkload w;
    w.name = QStringLiteral("users");
    // Makes the encoder write a name before each value, so names and values must grow in step, as
    // the loop below does.
    w.named = true;
    const char *const statuses[] = {"Uomo", "DonnaC", "Coppia", "UomoC", "Mod"};
    for (int i = 0; i < 400; ++i) {
        // Gives distinct six-digit ids, 100000 to 114763. Slot 1 becomes "u100037" with the values
        // "100037", "@utente_7919", "DonnaC", "19".
        const QString id = QString::number(100000 + i * 37);
        w.names.push_back(AmfText(QStringLiteral("u") + id));
        w.values.append(AmfValue::strictArray({
            id,
            QStringLiteral("@utente_%1").arg(i * 7919 % 100000),
            statuses[i % 5],
            QString::number(18 + i % 50),
        }));
    }
    return w;
}

// One public line as the chat service sends it to everyone in the room.
AmfWorkload chatLine() {
    AmfWorkload w;
    w.name = QStringLiteral("line");
    w.values = {"receive_message", 0, nullptr,
                AmfValue::strictArray({"@giulia_88",
                                       "<FONT COLOR=\"#000000\" SIZE=\"13\"><B>ciao a tutti "
                                       ":sorriso: come va stasera?</B></FONT>",
                                       "DonnaC"})};
    return w;
}

AmfWorkload htmlLine() {
    AmfWorkload w;
    w.name = QStringLiteral("html");
    // Sharing the string with the input costs the same whatever its length; its conversion to
    // text is what grows with it, and the client does it for every line it shows.
    w.convert = true;
    QString html;
    while (html.size() < 96 * 1024)
        html += QStringLiteral("<FONT COLOR=\"#000000\" SIZE=\"13\"><B>ciao a tutti :sorriso: come "
                               "va stasera?</B></FONT><BR>");
    w.values = {"receive_message", 0, nullptr,
                AmfValue::strictArray({"@giulia_88", html, "DonnaC"})};
    return w;
}

} // namespace

const std::vector<AmfWorkload> &amfWorkloads() {
    static const std::vector<AmfWorkload> workloads = [] {
        std::vector<AmfWorkload> all{connectCommand(), userList(), chatLine(), htmlLine()};
        for (AmfWorkload &w : all) {
            Amf0Encoder encoder;
            for (qsizetype i = 0; i < w.values.size(); ++i) {
                // Unnamed messages have an empty names vector, which must not be indexed.
                if (w.named)
                    encoder.writeUtf8(w.names[size_t(i)]);
                encoder.write(w.values.at(i));
            }
            w.bytes = encoder.take();
        }
        // The order matters to the benchmark, which pairs its peers with these entries by index.
        return all;
    }();
    return workloads;
}
