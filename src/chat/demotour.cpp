#include "demotour.h"

#include "approot.h"
#include "clock.h"
#include "login.h"
#include "privacy.h"
#include "sfondochat.h"

#include <QCoreApplication>

namespace {
constexpr int kKeystrokeMs = 70;
} // namespace

demoTour::demoTour(appRoot &root, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_root(root)
    , m_clock(clock) {}

void demoTour::start() {
    connect(&m_root, &appRoot::chatChanged, this, &demoTour::onChatScreen);
    after(1500, [this] { fillLogin(); });
}

void demoTour::after(int ms, std::function<void()> step) {
    // The tour is the context, so destroying it drops the steps still pending.
    m_clock.singleShot(ms, this, std::move(step));
}

void demoTour::type(ScreenControl *field, const QString &text, std::function<void()> done) {
    if (!field)
        return;
    QPointer<ScreenControl> guard(field);
    field->setFocused(true);
    field->edit(QString());
    // All keystrokes are scheduled at once, each with the whole text so far: for "ciao" the field
    // gets "c" at 70 ms, "ci" at 140 and "ciao" at 280.
    for (int i = 1; i <= text.size(); ++i) {
        after(i * kKeystrokeMs, [guard, typed = text.left(i)] {
            if (guard)
                guard->edit(typed);
        });
    }
    // Leaves four keystrokes of pause, so "ciao" is done at 560 ms. This runs even if the field
    // has gone, so done must check its own screen.
    after(int(text.size() + 4) * kKeystrokeMs, std::move(done));
}

void demoTour::fillLogin() {
    auto *screen = qobject_cast<login *>(m_root.loginScreen());
    if (!screen)
        return;
    if (screen->_privacy())
        screen->_privacy()->_bntprivacy->click();
    // Two digits: a nick with three in a row could read as a phone number and be refused.
    const QString nick =
        QStringLiteral("Ospite%1").arg(10 + QCoreApplication::applicationPid() % 90);
    type(screen->inputName, nick, [this] {
        auto *screen = qobject_cast<login *>(m_root.loginScreen());
        if (!screen)
            return;
        screen->inputName->setFocused(false);
        // What the two pickers write.
        screen->inputEta->setText(QStringLiteral("27 anni"));
        screen->inputsesso->setText(QStringLiteral("Donna"));
        after(900, [this] {
            if (auto *screen = qobject_cast<login *>(m_root.loginScreen()))
                screen->_entra->click();
        });
    });
}

void demoTour::onChatScreen() {
    auto *chat = qobject_cast<sfondochat *>(m_root.chatScreen());
    // The signal can also come with no chat screen or with the one already known; neither may
    // start the lines again.
    if (!chat || chat == m_chat)
        return;
    m_chat = chat;
    connect(chat->labelstanza, &ScreenControl::textChanged, this, &demoTour::onRoomBanner);
    after(5000, [this] {
        say(QStringLiteral("ciao a tutti :smile:"), [this] {
            after(6000, [this] {
                say(QStringLiteral("qualcuno di Roma stasera? :cool: :wink:"), [this] {
                    after(5000, [this] {
                        // Two lines in a row: the second is refused as too fast.
                        say(QStringLiteral("scusate, sono nuova qui :red:"), [this] {
                            // Runs straight after the send_msg() of the line before, with no
                            // typing delay in between.
                            if (m_chat) {
                                m_chat->_input->edit(QStringLiteral("e vado di fretta :grin:"));
                                m_chat->send_msg();
                            }
                        });
                    });
                });
            });
        });
    });
}

void demoTour::say(const QString &text, std::function<void()> then) {
    if (!m_chat)
        return;
    type(m_chat->_input, text, [this, then = std::move(then)] {
        if (!m_chat)
            return;
        m_chat->send_msg();
        then();
    });
}

void demoTour::onRoomBanner() {
    if (!m_chat || m_backFromCantina)
        return;
    // The whole banner must match; for another room the flag stays unset and the tour goes on
    // waiting.
    if (m_chat->labelstanza->text() != QLatin1String("Sei nella stanza: Cantina"))
        return;
    // Moved by the staff: a while in the Cantina, then back to the room.
    m_backFromCantina = true;
    // The flag is already set, so banner changes during these eight seconds schedule no second
    // return. It is never cleared: a later move to the Cantina is left to the user.
    after(8000, [this] {
        if (m_chat)
            m_chat->cambiostanza(QStringLiteral("I 3 Zorvel"));
    });
}
