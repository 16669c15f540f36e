#pragma once

#include <QObject>

#include <utility>

// An overlay that a controller holds in one field and whose design shows while the field is
// set (the cam overlay, the photo viewer). Closing forgets it, tells the design through
// `changed`, and deletes it later, since the tap that closed it may still be on the stack.
// Returns the overlay for its last steps, or null when none was open.
template <class Owner, class Overlay>
Overlay *closeOverlay(Owner &owner, Overlay *&field, void (Owner::*changed)()) {
    Overlay *old = std::exchange(field, nullptr);
    if (!old)
        return nullptr;
    (owner.*changed)();
    old->deleteLater();
    return old;
}
