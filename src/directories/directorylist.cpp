#include "directorylist.h"

#include "approot.h"
#include "filterpopup.h"
#include "platform.h"
#include "rowtext.h"
#include "sfondochat.h"
#include "sharedsnapshot.h"
#include "smileypictures.h"

directoryList::directoryList(sfondochat &chat, const QString &name, const QString &caption,
                             QObject *parent)
    : QObject(parent)
    , _lista(new RowModel(this))
    , back(new ScreenControl(QStringLiteral("back"), this, QStringLiteral("Indietro")))
    , _filter(new ScreenControl(QStringLiteral("_filter"), this))
    , _txtfilter(new ScreenControl(QStringLiteral("_txtfilter"), this, caption))
    , m_chat(chat)
    , m_store(new sharedSnapshot(chat.root().platform().clock, this)) {
    setObjectName(name);
}

directoryList::~directoryList() = default;

RowRecord directoryList::unavailableRow(sharedSnapshot::Missing why) {
    const QString detail =
        why == sharedSnapshot::Missing::NoConnection
            ? QStringLiteral("Nessuna connessione con il server chat")
        : why == sharedSnapshot::Missing::TooLarge
            ? QStringLiteral("La lista è troppo grande per essere mostrata")
            : QStringLiteral("Il server non risponde. Riprova più tardi");
    return {rowText::title(QStringLiteral("Lista non disponibile")), QStringLiteral("info"),
            rowText::detail(detail, false), QString(), QString()};
}

void directoryList::shown() {
    if (m_shown)
        return;
    // Set before setUp() runs, so that a further call, even one made from inside setUp(), does
    // nothing.
    m_shown = true;
    setUp();
}

void directoryList::addFilter() {
    if (m_comboFilter) {
        removeFilter();
        return;
    }
    m_comboFilter = newFilterPopup();
    emit comboFilterChanged();
}

void directoryList::removeFilter() {
    if (!m_comboFilter)
        return;
    filterPopup *old = m_comboFilter;
    m_comboFilter = nullptr;
    old->dispose();
    emit comboFilterChanged();
    // The pop-up's own button press may be what removes it.
    old->deleteLater();
}

QUrl directoryList::pictureUrl(const QString &name) const {
    if (name.isEmpty())
        return QUrl();
    return smiley::pictureUrl(name);
}

void directoryList::from_back() {
    emit relayoutRequested();
}

QUrl directoryList::comboFilterDesign() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zorvel/Directories/FilterPopup.qml"));
}

bool directoryList::isLoading() const {
    return m_store->isPending();
}

void directoryList::showRows(QList<RowRecord> rows) {
    _lista->setRows(std::move(rows));
}

void directoryList::setHighlighted(int row) {
    if (m_highlighted == row)
        return;
    m_highlighted = row;
    emit highlightedChanged();
}

void directoryList::hookButtons(bool on) {
    if (on) {
        // Without Qt::UniqueConnection a repeated hookButtons(true) would connect twice, and one
        // press on the filter button would open the pop-up and close it again.
        connect(back, &ScreenControl::clicked, this, &directoryList::removeList,
                Qt::UniqueConnection);
        connect(_filter, &ScreenControl::clicked, this, &directoryList::addFilter,
                Qt::UniqueConnection);
    } else {
        disconnect(back, &ScreenControl::clicked, this, &directoryList::removeList);
        disconnect(_filter, &ScreenControl::clicked, this, &directoryList::addFilter);
    }
}
