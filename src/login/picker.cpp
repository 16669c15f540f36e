/*
 * Handles the choice in a list overlay: the first tap, on a row or outside, switches listening
 * off, so later taps have no effect while the picker closes.
 */
#include "picker.h"

#include "clock.h"
#include "login.h"
#include "platform.h"
#include "screencontrol.h"

picker::picker(login &owner, ScreenControl *field, QObject *parent)
    : QObject(parent)
    , _lista(new RowModel(this))
    , m_owner(owner)
    , m_field(field) {}

void picker::rowTapped(int index) {
    if (!m_listening || index < 0 || index >= _lista->rowCount())
        return;
    m_field->setText(RowModel::stripHTML(_lista->row(index).label));
    // Switched off before the delay, so a second tap within it cannot change the value or close
    // twice.
    m_listening = false;
    Clock *clock = m_owner.root().platform().clock;
    if (clock)
        clock->singleShot(closeDelayMs, this, [this] { close(); });
    else
        close();
}

void picker::dismiss() {
    if (!m_listening)
        return; // a picked row is already closing the picker
    m_listening = false;
    close();
}

void picker::close() {
    _lista->clear();
    // Comes last, as the owner drops its pointer and schedules this object's deletion.
    removeFromOwner();
}

int picker::initialRow() const {
    const QString shown = m_field->text();
    const QList<RowRecord> &rows = _lista->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Compares the same stripped text that rowTapped writes, so an earlier choice is found
        // again.
        if (RowModel::stripHTML(rows[i].label) == shown)
            return int(i);
    }
    return defaultRow();
}

appRoot *picker::rootScreen() const {
    return &m_owner.root();
}
