#pragma once

#include "networkinformation.h"

#include <QStringList>

class Clock;
class Timer;

// Interfaces from QNetworkInterface; changes from a QNetworkInformation backend (the default
// one, else "glib"). Without any backend the interface list is polled on the clock instead.
class QtNetworkInformation : public NetworkInformation {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 5000;

    enum class Source { Backend, Polling };

    // Source::Polling skips the backends (for machines where they misbehave, and for tests).
    explicit QtNetworkInformation(Clock *clock, Source source = Source::Backend,
                                  QObject *parent = nullptr);

    bool isSupported() const override { return true; }
    QList<NetworkInterfaceInfo> interfaces() const override;
    // Name of the loaded backend, empty when polling.
    QString backendName() const { return m_backend; }
    bool isPolling() const { return m_poll != nullptr; }

    // Compares the interfaces (names, addresses, up/down) with the last look and emits
    // changed() when they differ.
    void checkInterfaces();

private:
    static QStringList signature();

    QString m_backend;
    QStringList m_last;
    Timer *m_poll = nullptr;
};
