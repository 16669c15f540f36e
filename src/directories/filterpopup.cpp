/*
 * Turns a table of options into buttons and a press into one call on the owning list. The
 * constructor makes the buttons, shown() hooks them, and addFilter() finds the option by button
 * name and reports it.
 */
#include "filterpopup.h"

#include "directorylist.h"

filterPopup::filterPopup(directoryList &owner, const QString &name, QList<option> options,
                         QObject *parent)
    : QObject(parent)
    , m_owner(owner)
    , m_options(std::move(options)) {
    setObjectName(name);
    for (const option &choice : m_options)
        m_buttons.append(new ScreenControl(choice.button, this, choice.label));
}

filterPopup::~filterPopup() = default;

void filterPopup::shown() {
    if (m_hooked)
        return;
    m_hooked = true;
    for (ScreenControl *control : m_buttons) {
        connect(control, &ScreenControl::clicked, this,
                [this, control] { addFilter(control->objectName()); });
    }
}

void filterPopup::addFilter(const QString &button) {
    for (const option &choice : m_options) {
        if (choice.button != button)
            continue;
        // choice refers into m_options and is passed on by reference. It outlasts the list's
        // removal of the pop-up during the call below, because removeFilter() defers the deletion.
        chosen(choice);
        if (choice.reset)
            m_owner.refreshReset(choice.caption, choice.value);
        else
            m_owner.refreshFilter(choice.caption, choice.value);
        return;
    }
}

void filterPopup::dispose() {
    m_hooked = false;
    // This also drops the lambdas, since shown() connected them with this pop-up as their context
    // object.
    for (ScreenControl *control : m_buttons)
        control->disconnect(this);
}

QList<QObject *> filterPopup::buttons() const {
    return {m_buttons.cbegin(), m_buttons.cend()};
}

ScreenControl *filterPopup::button(const QString &name) const {
    for (ScreenControl *control : m_buttons) {
        if (control->objectName() == name)
            return control;
    }
    return nullptr;
}
