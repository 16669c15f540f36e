#include "picker.h"

#include "approot.h"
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
    m_listening = false;
    Clock *clock = m_owner.root().platform().clock;
    auto close = [this] {
        _lista->clear();
        removeFromOwner();
    };
    if (clock)
        clock->singleShot(closeDelayMs, this, close);
    else
        close();
}
