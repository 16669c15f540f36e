#include "clip_opzioni.h"

#include "approot.h"
#include "optionslog.h"
#include "opzionidevices.h"
#include "sfondochat.h"
#include "smileypictures.h"
#include "vars.h"

#include <QPainter>

#include <cmath>

namespace {
const QString kPrivacy = QStringLiteral("Privacy - Messaggi");
const QString kVideo = QStringLiteral("Video - Audio");
const QString kFont = QStringLiteral("Caratteri - Font");
const QString kFilters = QStringLiteral("Filtri - Rullo pubblico");
} // namespace

// chat and devices are kept by reference and must outlive this object. The controls are created in
// the initialiser list because the table in the body stores their pointers.
clip_opzioni::clip_opzioni(sfondochat &chat, opzioniDevices &devices, QObject *parent)
    : QObject(parent)
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , _fix(new ScreenControl(QStringLiteral("_fix"), this, QStringLiteral("Opzioni")))
    , group0(new ScreenControl(QStringLiteral("group0"), this))
    , group1(new ScreenControl(QStringLiteral("group1"), this))
    , group2(new ScreenControl(QStringLiteral("group2"), this))
    , group71(new ScreenControl(QStringLiteral("group71"), this))
    , group3(new ScreenControl(QStringLiteral("group3"), this))
    , group4(new ScreenControl(QStringLiteral("group4"), this))
    , group5(new ScreenControl(QStringLiteral("group5"), this))
    , group6(new ScreenControl(QStringLiteral("group6"), this))
    , group8(new ScreenControl(QStringLiteral("group8"), this))
    , group9(new ScreenControl(QStringLiteral("group9"), this))
    , group10(new ScreenControl(QStringLiteral("group10"), this))
    , group20(new ScreenControl(QStringLiteral("group20"), this))
    , group21(new ScreenControl(QStringLiteral("group21"), this))
    , group22(new ScreenControl(QStringLiteral("group22"), this))
    , group23(new ScreenControl(QStringLiteral("group23"), this))
    , m_chat(chat)
    , m_devices(devices) {
    setObjectName(QStringLiteral("clip_opzioni"));
    // A null handler marks the colour row: hookHandlers() skips it in the loop and connects its
    // click separately, and rows() reports it as "colour".
    m_rows = {
        {kPrivacy, QStringLiteral("Blocca messaggi Privati. Non ricevi nessun messaggio privato"),
         group0, &clip_opzioni::toggleActivity0},
        {kPrivacy, QStringLiteral("Non salvare nick, età , ecc. quando esci"), group1,
         &clip_opzioni::toggleActivity1},
        {kPrivacy,
         QStringLiteral("Disconnetti dalla chat e ritorni alla pagina iniziale quando "
                        "l'applicazione passa in secondo piano."),
         group2, &clip_opzioni::toggleActivity2},
        {kPrivacy, QStringLiteral("La lista conversazione si aggiorna e ordina in automatico"),
         group71, &clip_opzioni::toggleActivity71},
        {kVideo,
         QStringLiteral("Attiva Camera. Disattivando la camera tutto lo stream viene interotto "
                        "compreso il Microfono."),
         group3, &clip_opzioni::toggleActivity3},
        {kVideo, QStringLiteral("Usa camera Frontale"), group4, &clip_opzioni::toggleActivity4},
        {kVideo, QStringLiteral("Attiva Microfono"), group5, &clip_opzioni::toggleActivity5},
        {kVideo, QStringLiteral("Attiva Audio"), group6, &clip_opzioni::toggleActivity6},
        {kFont, QStringLiteral("Usa carattere in grassetto"), group8,
         &clip_opzioni::toggleActivity8},
        {kFont, QStringLiteral("Usa carattere in Corsivo"), group9, &clip_opzioni::toggleActivity9},
        {kFont, QStringLiteral("Colore carattere"), group10, nullptr},
        {kFilters, QStringLiteral("Leggo tutti (Uomo, Donna, Coppia)"), group20,
         &clip_opzioni::toggleFilter20},
        {kFilters, QStringLiteral("Leggo solo Uomini"), group21, &clip_opzioni::toggleFilter21},
        {kFilters, QStringLiteral("Leggo solo Donne"), group22, &clip_opzioni::toggleFilter22},
        {kFilters, QStringLiteral("Leggo solo Coppia"), group23, &clip_opzioni::toggleFilter23},
    };
}

clip_opzioni::~clip_opzioni() = default;

void clip_opzioni::shown() {
    if (m_shown)
        return;
    m_shown = true;
    // The grouped list, beneath _fix in the design.
    m_built = true;
    emit rowsChanged();
    hookHandlers(true);
    group0->setChecked(m_chat.bloccaPvt());
    group1->setChecked(m_chat.root().readCookie6());
    group2->setChecked(vars::gPRIVACY);
    group71->setChecked(vars::autoMessage);
    group3->setChecked(vars::gCam);
    group4->setChecked(vars::gSwitch);
    group5->setChecked(vars::gMIC);
    group6->setChecked(vars::gAUDIO);
    group8->setChecked(vars::bold);
    group9->setChecked(vars::italic);
    setColourFill(colorOf(vars::color));
    Filter();
    connect(back, &ScreenControl::clicked, this, &clip_opzioni::removeList, Qt::UniqueConnection);
}

// Connects or disconnects the same set of signals, so removeList() can undo exactly what shown()
// did. The unique connection type keeps a handler from being attached twice.
void clip_opzioni::hookHandlers(bool on) {
    for (const row &r : std::as_const(m_rows)) {
        if (!r.handler)
            continue;
        if (on)
            connect(r.control, &ScreenControl::toggled, this, r.handler, Qt::UniqueConnection);
        else
            disconnect(r.control, &ScreenControl::toggled, this, r.handler);
    }
    if (on)
        connect(group10, &ScreenControl::clicked, this, &clip_opzioni::toggleActivity10,
                Qt::UniqueConnection);
    else
        disconnect(group10, &ScreenControl::clicked, this, &clip_opzioni::toggleActivity10);
}

void clip_opzioni::toggleActivity0(bool on) {
    m_chat.setBloccaPvt(on);
}

void clip_opzioni::toggleActivity1(bool on) {
    // Stored through the chat's root under this key, while most of the other switches write to
    // vars.
    m_chat.root().saveCookie(QStringLiteral("nick_privacy"), on);
}

void clip_opzioni::toggleActivity2(bool on) {
    vars::gPRIVACY = on;
}

void clip_opzioni::toggleActivity71(bool on) {
    vars::autoMessage = on;
}

void clip_opzioni::toggleActivity3(bool) {
    m_chat.camControl().attaattacacam();
    group3->setChecked(vars::gCam);
}

void clip_opzioni::toggleActivity4(bool) {
    if (group3->isChecked())
        m_chat.camControl()._switchCam();
    group4->setChecked(vars::gSwitch);
}

void clip_opzioni::toggleActivity5(bool on) {
    // Without the camera there is no stream to put the microphone on.
    if (!group3->isChecked()) {
        group5->setChecked(vars::gMIC);
        return;
    }
    // The choice is stored even with no outgoing stream; the microphone is attached or detached at
    // once only if there is one.
    vars::gMIC = on;
    if (m_devices.hasOutgoingStream(m_chat))
        m_devices.attachMicrophone(m_chat, on);
}

void clip_opzioni::toggleActivity6(bool on) {
    vars::gAUDIO = on;
    m_devices.setSoundVolume(on ? 1.0 : 0.0);
}

void clip_opzioni::toggleActivity8(bool on) {
    vars::bold = on;
}

void clip_opzioni::toggleActivity9(bool on) {
    vars::italic = on;
}

void clip_opzioni::toggleActivity10() {
    if (isPickerOpen())
        return;
    // The snapshot starts opaque white, so a point the palette does not cover reads as white.
    QImage snapshot(kPaletteWidth, kPaletteHeight, QImage::Format_RGB32);
    snapshot.fill(Qt::white);
    const QImage picture(smiley::picturePath(QStringLiteral("piker")));
    if (picture.isNull())
        qCWarning(lcOptions) << "the palette picture is missing";
    // A missing picture is only logged above: drawing a null image does nothing, so the picker
    // then opens on plain white.
    QPainter painter(&snapshot);
    painter.drawImage(0, 0, picture);
    // Painting has to end before the image is handed to m_snapshot.
    painter.end();
    m_snapshot = snapshot;
    emit pickerOpenChanged();
}

void clip_opzioni::setValue(qreal x, qreal y) {
    if (!isPickerOpen())
        return;
    const int px = int(std::floor(x));
    const int py = int(std::floor(y));
    const bool inside = std::isfinite(x) && std::isfinite(y) && px >= 0 && py >= 0 &&
                        px < m_snapshot.width() && py < m_snapshot.height();
    const QColor picked = inside ? m_snapshot.pixelColor(px, py) : QColor(Qt::black);
    vars::color = colorText(picked);
    setColourFill(picked);
    closePicker();
    m_chat.setColore(vars::color);
}

// Does nothing when already closed, so removeList() can call it without checking and no extra
// signal goes out.
void clip_opzioni::closePicker() {
    if (!isPickerOpen())
        return;
    m_snapshot = QImage();
    emit pickerOpenChanged();
}

void clip_opzioni::toggleFilter20(bool) {
    chooseFilter(QStringLiteral("Tutti"));
}

void clip_opzioni::toggleFilter21(bool) {
    chooseFilter(QStringLiteral("Uomo"));
}

void clip_opzioni::toggleFilter22(bool) {
    chooseFilter(QStringLiteral("Donna"));
}

void clip_opzioni::toggleFilter23(bool) {
    chooseFilter(QStringLiteral("Coppia"));
}

// The four filter handlers ignore their argument and end here, so tapping the filter already in
// use selects it again instead of leaving none.
void clip_opzioni::chooseFilter(const QString &value) {
    vars::filterRullo = value;
    Filter();
}

// Sets all four controls from the one stored value, so at most one is on; a value that matches
// none of them turns all four off.
void clip_opzioni::Filter() {
    group20->setChecked(vars::filterRullo == QLatin1String("Tutti"));
    group21->setChecked(vars::filterRullo == QLatin1String("Uomo"));
    group22->setChecked(vars::filterRullo == QLatin1String("Donna"));
    group23->setChecked(vars::filterRullo == QLatin1String("Coppia"));
}

void clip_opzioni::removeList() {
    hookHandlers(false);
    closePicker();
    m_built = false;
    emit rowsChanged();
    disconnect(back, &ScreenControl::clicked, this, &clip_opzioni::removeList);
    m_chat.panels().delete_opzionilist();
}

// Accepts "#FF8000", "0xFF8000" and "FF8000" alike. Empty text, anything that is not hexadecimal
// and more than six digits give black. Shorter text is read as a plain number, so "F00" is
// 0x000F00, a dark green, and not red.
QColor clip_opzioni::colorOf(const QString &value) {
    QStringView digits(value);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    else if (digits.startsWith(u"0x", Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint rgb = digits.toUInt(&ok, 16);
    if (!ok || digits.isEmpty() || digits.size() > 6)
        return QColor(Qt::black);
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

// Drops the alpha byte and pads to six digits, so pure blue becomes "#0000FF" and not "#FF".
// colorOf() reads the result back to the same colour.
QString clip_opzioni::colorText(const QColor &colour) {
    return QStringLiteral("#%1").arg(colour.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

QVariantList clip_opzioni::rows() const {
    QVariantList list;
    if (!m_built)
        return list;
    QString heading;
    for (const row &r : m_rows) {
        // The design shows a group's heading above its first row.
        const bool first = r.heading != heading || list.isEmpty();
        heading = r.heading;
        list.append(
            QVariantMap{{QStringLiteral("heading"), r.heading},
                        {QStringLiteral("first"), first},
                        {QStringLiteral("label"), r.label},
                        {QStringLiteral("control"), QVariant::fromValue<QObject *>(r.control)},
                        {QStringLiteral("colour"), r.handler == nullptr}});
    }
    return list;
}

// An unchanged colour sends no signal.
void clip_opzioni::setColourFill(const QColor &colour) {
    if (m_colourFill == colour)
        return;
    m_colourFill = colour;
    emit colourFillChanged();
}

QUrl clip_opzioni::palette() const {
    return smiley::pictureUrl(QStringLiteral("piker"));
}

// Looks through the rows whether or not they are built. back is in no row and is tried last; any
// other name, "_fix" included, gives null.
ScreenControl *clip_opzioni::control(const QString &name) const {
    for (const row &r : m_rows) {
        if (r.control->objectName() == name)
            return r.control;
    }
    return name == back->objectName() ? back : nullptr;
}
