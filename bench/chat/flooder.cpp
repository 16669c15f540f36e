#include "flooder.h"

#include "callbacktarget.h"
#include "netconnection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <time.h>

flooder::flooder(quint16 port, int rate, int seconds, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_rate(rate)
    , m_seconds(seconds) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &flooder::tick);
}

void flooder::start() {
    const QList<std::pair<QString, QString>> users{{"@FloodUomo", "UomoC"},
                                                   {"@FloodDonna", "DonnaC"}};
    auto *quiet = new rtmp::CallbackTarget(this); // the echoes of the flood are not read
    for (const auto &[nick, status] : users) {
        auto *connection = new rtmp::NetConnection(this);
        connection->setClient(quiet);
        m_writers.append(connection);
        connect(connection, &rtmp::NetConnection::netStatus, this, [this](const QString &code) {
            if (code != QLatin1String("NetConnection.Connect.Success")) {
                if (m_startedMs == 0)
                    QCoreApplication::exit(1);
                return;
            }
            if (++m_connected == int(m_writers.size())) {
                m_startedMs = QDateTime::currentMSecsSinceEpoch();
                m_timer.start(2);
            }
        });
        connection->connect(
            QStringLiteral("rtmp://127.0.0.1:%1/videozorvelchat/I_3_Zorvel_").arg(m_port),
            {nick, status, "30", "", "guestAndroid", "android:4", "", "", "flood-" + nick});
    }
}

QString flooder::line(int n, qint64 sentUs) {
    static const QStringList faces{"smile", "wink", "cool", "heart", "grin", "clap", "tongue"};
    return QStringLiteral("<font color='#0000CC'>riga #%1#%2# ciao a tutti :%3: come va "
                          "stasera? :%4: io bene :%5:</font>")
        .arg(n)
        .arg(sentUs)
        .arg(faces[n % 7], faces[(n + 2) % 7], faces[(n + 4) % 7]);
}

qint64 flooder::nowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int flooder::numberOf(const QString &text) {
    // The colour #0000CC in a line cannot match, as no hash follows its digits.
    static const QRegularExpression number(QStringLiteral("#(\\d+)#"));
    const QRegularExpressionMatch match = number.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

void flooder::tick() {
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedMs;
    const int due = int(qMin<qint64>(elapsed, qint64(m_seconds) * 1000) * m_rate / 1000);
    for (; m_sent < due; ++m_sent) {
        m_writers[m_sent % m_writers.size()]->call(QStringLiteral("message"),
                                                   {line(m_sent + 1, nowUs())});
    }
    if (elapsed >= qint64(m_seconds) * 1000) {
        m_timer.stop();
        // Let the last lines leave before the connections go.
        QTimer::singleShot(1000, QCoreApplication::instance(), &QCoreApplication::quit);
    }
}
