#include "login.h"

#include "approot.h"
#include "eta.h"
#include "privacy.h"
#include "sesso.h"

namespace {
const QString kNamePlaceholder = QStringLiteral("Il tuo nome");
}

login::login(appRoot &root, QObject *parent)
    : QObject(parent)
    , inputName(new ScreenControl(QStringLiteral("inputName"), this, kNamePlaceholder))
    , inputEta(new ScreenControl(QStringLiteral("inputEta"), this, QStringLiteral("Scegli l'età")))
    , inputsesso(
          new ScreenControl(QStringLiteral("inputsesso"), this, QStringLiteral("Scegli il sesso")))
    , _combtoeta(new ScreenControl(QStringLiteral("_combtoeta"), this))
    , _combtosesso(new ScreenControl(QStringLiteral("_combtosesso"), this))
    , _entra(new ScreenControl(QStringLiteral("_entra"), this, QStringLiteral("Entra")))
    , _entra_rosse(new ScreenControl(QStringLiteral("_entra_rosse"), this,
                                     QStringLiteral("Entra nelle stanze rosse")))
    , m_root(root)
    , m_stack(new DisplayList(this)) {
    setObjectName(QStringLiteral("login"));
    // Until the screen is shown its fields only display their design texts.
    inputName->setEditable(false);
    inputEta->setEditable(false);
    inputsesso->setEditable(false);
}

void login::shown() {
    if (m_shown)
        return;
    m_shown = true;
    inputName->setEditable(true);
    if (!m_root.readCookie6()) {
        inputEta->setText(m_root.readCookie1());
        inputName->setText(m_root.readCookie());
        inputsesso->setText(m_root.readCookie2());
    }
    connect(inputName, &ScreenControl::focusIn, this, &login::onNameFocus);
    connect(_combtoeta, &ScreenControl::clicked, this, &login::openEta);
    connect(_combtosesso, &ScreenControl::clicked, this, &login::openSesso);
    connect(_entra, &ScreenControl::clicked, this, &login::onEntra);
    connect(_entra_rosse, &ScreenControl::clicked, this, &login::onEntraRosse);
    if (!m_root.readCookie5() && m_root.isStart()) {
        m_privacy = new privacy(*this, this);
        m_stack->add(m_privacy);
        emit privacyChanged();
    }
}

// With both enter buttons cut off, further taps on them can no longer reach the root.
void login::dispose() {
    disconnect(_combtoeta, nullptr, this, nullptr);
    disconnect(inputName, nullptr, this, nullptr);
    disconnect(_entra, nullptr, this, nullptr);
    disconnect(_entra_rosse, nullptr, this, nullptr);
}

void login::onNameFocus() {
    // The prompt is ordinary text in the field, so it is recognised by comparison and cleared; a
    // name already entered stays, with the caret after its last character.
    if (inputName->text() == kNamePlaceholder)
        inputName->setText(QString());
    inputName->placeCaret(int(inputName->text().size()));
}

void login::openEta() {
    // One age picker at a time: a second tap while it is open changes nothing.
    if (m_eta)
        return;
    m_eta = new eta(*this, this);
    m_stack->add(m_eta);
    emit etaChanged();
}

void login::openSesso() {
    if (m_sesso)
        return;
    m_sesso = new sesso(*this, this);
    m_stack->add(m_sesso);
    emit sessoChanged();
}

void login::onEntra() {
    m_root.connect();
}

void login::onEntraRosse() {
    m_root.connect_rosse();
}

// Takes an overlay away; a second call finds null and does nothing. The pointer is cleared before
// the signal, so whoever reads the property in response already sees null. Deletion is deferred
// because a picker calls this from its own close function and must still exist when the call
// returns.
template <typename T> void login::drop(T *&child, void (login::*changed)()) {
    if (!child)
        return;
    T *old = child;
    child = nullptr;
    m_stack->remove(old);
    emit(this->*changed)();
    old->deleteLater();
}

void login::removeeta() {
    drop(m_eta, &login::etaChanged);
}

void login::removesesso() {
    drop(m_sesso, &login::sessoChanged);
}

void login::removeprivacy() {
    drop(m_privacy, &login::privacyChanged);
}

QObject *login::etaPicker() const {
    return m_eta;
}

QObject *login::sessoPicker() const {
    return m_sesso;
}

QObject *login::privacyOverlay() const {
    return m_privacy;
}
