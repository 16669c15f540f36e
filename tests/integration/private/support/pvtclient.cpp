#include "pvtclient.h"

#include "callbacktarget.h"
#include "clip_msg.h"
#include "clip_pvt.h"
#include "fotodown.h"
#include "login.h"
#include "netconnection.h"
#include "privaterouting.h"
#include "settings.h"
#include "sfondochat.h"
#include "textrenderer.h"
#include "vars.h"
#include "zorvelsmiley.h"

#include <QJsonArray>
#include <QTest>

PvtClient::PvtClient(const QString &settingsFile)
    : platform(makeTestPlatform()) {
    Settings settings;
    settings.loadFile(settingsFile);
    vars::configure(settings);
    // These values outlive a client, so each new one sets them again instead of inheriting them.
    vars::ignorautente.clear();
    vars::autoMessage = true;
    vars::gPRIVACY = false;
    // The real HTTPS client of this build, trusting the server's CA as the settings say.
    device = makePlatform(settings, preferences.path());
    // The root runs on the test platform; only the HTTP client is borrowed from the device
    // platform, so requests really travel.
    platform->settings = settings;
    platform->http = device->http;
    platform->deviceContents(QStringLiteral("zorvel")) = {{QStringLiteral("term"), true}};
    modules.add(&module);
    root = std::make_unique<appRoot>(*platform, screens);
    root->start(QSize(800, 480));
    if (auto *screen = qobject_cast<login *>(root->loginScreen()))
        screen->shown();
}

PvtClient::~PvtClient() {
    // Calls for the next client of this process must not reach this one's screens.
    if (rtmp::CallbackTarget *callbacks = vars::chatCallbacks())
        callbacks->clear();
    root.reset();
}

// The nick is given bare: the tests log in as "Anna" and then meet her as "@Anna". False means
// there was no login screen or no chat screen within 20 seconds.
bool PvtClient::logIn(const QString &nick, const QString &sex) {
    auto *screen = qobject_cast<login *>(root->loginScreen());
    if (!screen)
        return false;
    screen->inputName->edit(nick);
    screen->inputEta->setText(QStringLiteral("30 anni"));
    screen->inputsesso->setText(sex);
    screen->_entra->click();
    if (!QTest::qWaitFor([this] { return chat() != nullptr; }, 20000))
        return false;
    chat()->shown();
    return true;
}

sfondochat *PvtClient::chat() const {
    return qobject_cast<sfondochat *>(root->chatScreen());
}

privateRouting *PvtClient::routing() const {
    return chat() ? dynamic_cast<privateRouting *>(&chat()->pvt()) : nullptr;
}

clip_msg *PvtClient::list() {
    if (!chat())
        return nullptr;
    if (!chat()->panels()._clip_msg())
        chat()->panels().attachmsg();
    auto *panel = qobject_cast<clip_msg *>(chat()->panels()._clip_msg());
    if (panel)
        panel->shown();
    return panel;
}

clip_pvt *PvtClient::window() const {
    auto *panel = chat() ? qobject_cast<clip_msg *>(chat()->panels()._clip_msg()) : nullptr;
    return panel ? panel->_pvt() : nullptr;
}

clip_pvt *PvtClient::open(const QString &peer) {
    clip_msg *panel = list();
    if (!panel)
        return nullptr;
    const QList<RowRecord> &rows = panel->shownRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).label == peer)
            panel->pickersChanged(i);
    }
    if (!panel->_pvt())
        panel->createPvt(peer, QStringLiteral("Donna"));
    panel->_pvt()->shown();
    return panel->_pvt();
}

void PvtClient::send(const QString &text) {
    if (clip_pvt *w = window()) {
        w->_input->setFocused(true);
        w->_input->edit(text);
        w->sendBTN->click();
    }
}

void PvtClient::back() {
    if (clip_pvt *w = window())
        w->back->click();
}

void PvtClient::closeWindow() {
    if (clip_pvt *w = window())
        w->close->click();
}

void PvtClient::ignore() {
    if (clip_pvt *w = window())
        w->_ignora->click();
}

// Goes through list(), so it works with the list closed too, by opening it first.
void PvtClient::closeAll() {
    if (clip_msg *panel = list())
        panel->_removePvt->click();
}

void PvtClient::setBlocked(bool blocked) {
    if (chat())
        chat()->setBloccaPvt(blocked);
}

void PvtClient::pickPhoto(const QString &file) {
    clip_pvt *w = window();
    if (!w)
        return;
    w->btn_add_upload->click();
    // The click above has the window ask for a gallery; the fake one then answers with a path and
    // a null image.
    if (FakePhotoGallery *gallery = photos.lastGallery())
        gallery->pick({file, QImage()});
}

bool PvtClient::tapLastPhotoLink() {
    clip_pvt *w = window();
    if (!w)
        return false;
    smiley::TextRenderer *text = w->_output()->textfield();
    const int index = int(text->text().lastIndexOf(QStringLiteral("Apri"))) + 1;
    const auto box = text->charBox(index);
    if (index <= 0 || !box)
        return false;
    w->linkClicked(box->rect.center().x(), box->rect.center().y());
    return w->_fotoDown() != nullptr;
}

// Drops the placeholder and separator characters and turns Unicode paragraph and line separators
// into newlines, so tests can search for ordinary text.
QString PvtClient::plain(const smiley::zorvelSmiley *view) {
    QString text = view->textfield()->text();
    text.remove(view->placeholder());
    text.remove(smiley::TextRenderer::kSeparator);
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    text.replace(QChar(0x2028), QLatin1Char('\n'));
    return text;
}

QJsonObject PvtClient::state() const {
    QJsonObject out;
    sfondochat *screen = chat();
    if (!screen)
        return out;
    out[QStringLiteral("badge")] = screen->pvt().CountTotale();
    out[QStringLiteral("public")] = plain(screen->_output);
    QJsonObject rows;
    for (const RowRecord &row : routing()->listPvt()) {
        rows[row.label] =
            QJsonObject{{QStringLiteral("image"), row.image},
                        {QStringLiteral("label2"), row.label2},
                        {QStringLiteral("label3"), row.label3},
                        {QStringLiteral("history"),
                         QJsonArray::fromStringList(routing()->pvtHistory().lines(row.label))}};
    }
    out[QStringLiteral("rows")] = rows;
    out[QStringLiteral("listOpen")] = screen->panels()._clip_msg() != nullptr;
    if (clip_pvt *w = window()) {
        out[QStringLiteral("window")] = w->peer();
        out[QStringLiteral("windowText")] = plain(w->_output());
        if (w->_fotoDown()) {
            const QRectF shown = w->_fotoDown()->shownRect();
            out[QStringLiteral("viewer")] =
                QJsonObject{{QStringLiteral("title"), w->_fotoDown()->titile->text()},
                            {QStringLiteral("note"), w->_fotoDown()->infoload->isVisible()
                                                         ? w->_fotoDown()->infoload->text()
                                                         : QString()},
                            {QStringLiteral("rect"),
                             QJsonArray{shown.x(), shown.y(), shown.width(), shown.height()}}};
        }
    }
    return out;
}
