#include "privatemodule.h"

#include "clip_msg.h"
#include "privaterouting.h"
#include "sfondochat.h"

QObject *privateModule::newPanel(chatPanelKind kind, sfondochat &chat) {
    auto *routing = dynamic_cast<privateRouting *>(&chat.pvt());
    if (kind != chatPanelKind::msg_list || !routing)
        return nullptr;
    return new clip_msg(*routing, &chat);
}

QUrl privateModule::panelDesign(chatPanelKind kind) const {
    return kind == chatPanelKind::msg_list ? clip_msg::design() : QUrl();
}

void privateModule::installCallbacks(sfondochat &chat, rtmp::CallbackTarget &callbacks) {
    if (auto *routing = dynamic_cast<privateRouting *>(&chat.pvt()))
        routing->installCallbacks(callbacks);
}

std::unique_ptr<pvtRouting> privateModule::newPvtRouting(sfondochat &chat) {
    return std::make_unique<privateRouting>(chat, m_photos);
}
