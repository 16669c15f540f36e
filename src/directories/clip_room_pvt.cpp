#include "clip_room_pvt.h"

#include "approot.h"
#include "cli_room.h"
#include "sfondochat.h"
#include "utility.h"

clip_room_pvt::clip_room_pvt(cli_room &owner, sfondochat &chat, QObject *parent)
    : QObject(parent)
    , imputpvt(new ScreenControl(QStringLiteral("imputpvt"), this))
    , info(new ScreenControl(QStringLiteral("info"), this, kNote))
    , btn_creaPvt(
          new ScreenControl(QStringLiteral("btn_creaPvt"), this, QStringLiteral("Crea ed entra")))
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , m_owner(owner)
    , m_chat(chat) {
    setObjectName(QStringLiteral("clip_room_pvt"));
}

clip_room_pvt::~clip_room_pvt() = default;

void clip_room_pvt::shown() {
    if (m_shown)
        return;
    m_shown = true;
    // The whole text must match: anchored, so that no line break slips in before the end. The
    // rule spells out both cases: case-insensitive, [a-zA-Z] would also take the Kelvin sign and
    // the long s.
    m_veryNick = QRegularExpression(QRegularExpression::anchoredPattern(NICKNAME_REGEX));
    hookButtons(true);
}

void clip_room_pvt::hookButtons(bool on) {
    if (on) {
        connect(btn_creaPvt, &ScreenControl::clicked, this, &clip_room_pvt::crea,
                Qt::UniqueConnection);
        connect(back, &ScreenControl::clicked, this, &clip_room_pvt::removeList,
                Qt::UniqueConnection);
    } else {
        disconnect(btn_creaPvt, &ScreenControl::clicked, this, &clip_room_pvt::crea);
        disconnect(back, &ScreenControl::clicked, this, &clip_room_pvt::removeList);
    }
}

void clip_room_pvt::crea() {
    QString name = imputpvt->text();
    name.remove(QChar(13));
    name = utility::noSpazio(name);
    imputpvt->setText(name);
    if (!m_veryNick.match(name).hasMatch()) {
        refuse(QStringLiteral(" il nome della stanza deve contenere solo lettere,numeneri e "
                              "spazi. Non sono ammessi altri tipi di caratteri."));
        return;
    }
    if (name.size() > kMaxLength) {
        refuse(QStringLiteral(" il nome della stanza deve essere minore di 12 caratteri."));
        return;
    }
    if (name.size() < kMinLength) {
        refuse(QStringLiteral(" il nome della stanza deve essere maggio di 4 caratteri."));
        return;
    }
    // The lobby is the server's own room: refused without a word.
    if (name.toLower() == QLatin1String("lobby"))
        return;
    m_chat.cambiostanzapvt(name, name);
    dispose();
    m_owner.removepvtC();
}

void clip_room_pvt::refuse(const QString &why) {
    info->setText(QStringLiteral("Errore:\n") + why);
    imputpvt->setText(QString());
}

void clip_room_pvt::removeList() {
    dispose();
    m_owner.removepvt();
}

// Can be called repeatedly: the disconnects find nothing the second time, and m_lifted is false by
// then.
void clip_room_pvt::dispose() {
    hookButtons(false);
    if (m_lifted)
        onDisplayAreaChange();
}

void clip_room_pvt::onDisplayAreaChangeMove() {
    if (m_lifted)
        return;
    m_lifted = true;
    m_chat.root().chageImput_PVT();
}

void clip_room_pvt::onDisplayAreaChange() {
    if (!m_lifted)
        return;
    m_lifted = false;
    m_chat.root().chagereset();
}
