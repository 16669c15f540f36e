/*
 * Passes the chat screen's requests on to the installed modules. The list holds plain pointers and
 * deletes nothing, so a module must outlive its use here.
 */
#include "chatmodule.h"

#include "pvtrouting.h"

void chatModules::add(chatModule *module) {
    // Null and repeated modules are ignored, so one pass never installs a module's callbacks
    // twice.
    if (module && !m_modules.contains(module))
        m_modules.append(module);
}

chatModules::madePanel chatModules::newPanel(chatPanelKind kind, sfondochat &chat) const {
    for (chatModule *module : m_modules) {
        // The search stops here, so no second panel is made that nobody would own.
        if (QObject *panel = module->newPanel(kind, chat))
            return {panel, module->panelDesign(kind)};
    }
    return {};
}

void chatModules::installCallbacks(sfondochat &chat, rtmp::CallbackTarget &callbacks) const {
    for (chatModule *module : m_modules)
        module->installCallbacks(chat, callbacks);
}

std::unique_ptr<pvtRouting> chatModules::newPvtRouting(sfondochat &chat) const {
    for (chatModule *module : m_modules) {
        if (std::unique_ptr<pvtRouting> routing = module->newPvtRouting(chat))
            return routing;
    }
    return nullptr;
}
