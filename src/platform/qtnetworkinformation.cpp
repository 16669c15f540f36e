/*
 * Lists the network interfaces and announces changes, either when a Qt backend signals one or when
 * a poll finds a difference. Both paths refresh m_last, the snapshot checkInterfaces() compares
 * with, so a change the backend announced is not announced again by a later check. The constructor
 * settles on one path; without a backend and with a null clock there are no automatic
 * notifications.
 */
#include "qtnetworkinformation.h"

#include "clock.h"
#include "platformlog.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

namespace {

QString reportedName(const QNetworkInterface &iface) {
#ifdef Q_OS_ANDROID
    // The app looks for the Wi-Fi interface under the name "wifi", as Android's own network
    // information names it; the kernel calls it wlan0 or similar.
    if (iface.type() == QNetworkInterface::Wifi || iface.name().startsWith(QLatin1String("wlan")))
        return QStringLiteral("wifi");
#endif
    return iface.name();
}

// An address of nothing but zeros and colons, such as "00:00:00:00:00:00", counts as none and
// becomes empty; one other character, as in "02:00:00:00:00:00", keeps it whole.
QString reportedAddress(const QNetworkInterface &iface) {
    const QString address = iface.hardwareAddress();
    for (QChar c : address) {
        if (c != QLatin1Char('0') && c != QLatin1Char(':'))
            return address;
    }
    return QString();
}

} // namespace

QtNetworkInformation::QtNetworkInformation(Clock *clock, Source source, QObject *parent)
    : NetworkInformation(parent) {
    m_last = signature();
    // The default Linux backend needs NetworkManager; glib covers the rest.
    if (source == Source::Backend && (QNetworkInformation::loadDefaultBackend() ||
                                      QNetworkInformation::loadBackendByName(u"glib"))) {
        QNetworkInformation *info = QNetworkInformation::instance();
        m_backend = info->backendName();
        // Emits without comparing, so a backend signal counts even when the signature is
        // unchanged.
        const auto onChange = [this] {
            m_last = signature();
            emit changed();
        };
        // The backend instance is shared by the process; naming this object as context drops the
        // connections when it is destroyed.
        connect(info, &QNetworkInformation::reachabilityChanged, this, onChange);
        connect(info, &QNetworkInformation::transportMediumChanged, this, onChange);
        qCDebug(lcPlatform) << "network information backend" << m_backend;
    } else if (clock) {
        qCDebug(lcPlatform) << "no network information backend; polling the interfaces";
        m_poll = clock->createTimer(this);
        connect(m_poll, &Timer::timeout, this, &QtNetworkInformation::checkInterfaces);
        m_poll->start(kPollIntervalMs, 0);
    }
}

QList<NetworkInterfaceInfo> QtNetworkInformation::interfaces() const {
    QList<NetworkInterfaceInfo> list;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all)
        list.append({reportedName(iface), reportedAddress(iface)});
    return list;
}

// One line per interface: the system's name, hardware address, flags as a number, then the IP
// addresses. Going up or down shows in the flags. The lists are compared in order, so a reordering
// counts as a change.
QStringList QtNetworkInformation::signature() {
    QStringList lines;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        QString line = iface.name() + QLatin1Char(' ') + iface.hardwareAddress() +
                       QLatin1Char(' ') + QString::number(int(iface.flags()));
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            line += QLatin1Char(' ') + entry.ip().toString();
        lines << line;
    }
    return lines;
}

void QtNetworkInformation::checkInterfaces() {
    QStringList now = signature();
    if (now == m_last)
        return;
    // Stored before the signal, so a slot that calls back into this method finds no difference.
    m_last = std::move(now);
    emit changed();
}
