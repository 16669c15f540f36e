#include "chatclient.h"

#include "alert.h"
#include "fakepermissions.h"
#include "login.h"
#include "sfondochat.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QTest>

ChatClient::ChatClient(QSize stage, bool startNow, const QVariantMap &stored)
    : platform(makeTestPlatform()) {
    vars::reset();
    // This machine has no camera: the chat screen gets the moving test picture and the tone,
    // on the client's manual clock.
    platform->settings.setCameraSource(Settings::CameraSource::Synthetic);
    QVariantMap contents = stored;
    // Inserted after the copy, so it wins over a "term" in the stored preferences.
    contents.insert(QStringLiteral("term"), true);
    platform->deviceContents(QStringLiteral("zorvel")) = contents;
    root = std::make_unique<appRoot>(*platform, screens);
    // Leaves before the handlers are connected: whoever starts the root then has to show the
    // screens too.
    if (!startNow)
        return;
    // Without a design, the screens are shown as their designs would show them: at once.
    QObject::connect(root.get(), &appRoot::chatChanged, root.get(), [this] {
        if (sfondochat *screen = chat())
            screen->shown();
    });
    QObject::connect(root.get(), &appRoot::loginChanged, root.get(), [this] {
        if (::login *screen = loginScreen())
            screen->shown();
    });
    root->start(stage);
    if (auto *screen = loginScreen())
        screen->shown();
}

ChatClient::~ChatClient() {
    root.reset();
}

::login *ChatClient::loginScreen() const {
    return qobject_cast<::login *>(root->loginScreen());
}

sfondochat *ChatClient::chat() const {
    return qobject_cast<sfondochat *>(root->chatScreen());
}

void ChatClient::enter(const QString &nick, const QString &age, const QString &sex, bool rosse) {
    ::login *screen = loginScreen();
    if (!screen)
        return;
    screen->inputName->edit(nick);
    screen->inputEta->setText(age);
    screen->inputsesso->setText(sex);
    (rosse ? screen->_entra_rosse : screen->_entra)->click();
}

bool ChatClient::logIn(const QString &nick, const QString &age, const QString &sex, bool rosse) {
    enter(nick, age, sex, rosse);
    // The wait keeps the event loop running, which the login needs to get its answers.
    return QTest::qWaitFor([this] { return chat() != nullptr; }, 15000);
}

sfondochat *ChatClient::openChat(const QString &nick) {
    // The globals a login would have filled are set before the chat screen is created.
    vars::nick = nick;
    vars::statoglobal = QStringLiteral("Donna");
    vars::stato = QStringLiteral("DonnaC");
    vars::cam = QStringLiteral("C");
    vars::eta = QStringLiteral("25");
    vars::room = QStringLiteral("I 3 Zorvel");
    vars::roomlabel = QStringLiteral("/I_3_Zorvel_");
    root->removeLogin();
    root->showChat(screens.newChat(*root));
    return chat();
}

QString ChatClient::alertTitle() const {
    auto *dialog = qobject_cast<alert *>(root->alertScreen());
    return dialog ? dialog->title() : QString();
}

QString ChatClient::alertText() const {
    auto *dialog = qobject_cast<alert *>(root->alertScreen());
    return dialog ? dialog->msg() : QString();
}

QString ChatClient::output() const {
    sfondochat *screen = chat();
    if (!screen)
        return QString();
    QString text = screen->_output->textfield()->text();
    // Placeholders and separators are taken out so that a search for a phrase is not broken by a
    // picture inside it.
    text.remove(screen->_output->placeholder());
    text.remove(smiley::TextRenderer::kSeparator);
    return text;
}

bool ChatClient::waitForOutput(const QString &text, int timeoutMs) const {
    return QTest::qWaitFor([&] { return output().contains(text); }, timeoutMs);
}
