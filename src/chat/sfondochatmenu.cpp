// The chat screen shown or hidden behind a panel, and the smiley picker. The menu and its panels
// are ChatPanels'.
#include "sfondochat.h"

#include "boxsmiley.h"
#include "chatlog.h"
#include "zorvelsmiley.h"

void sfondochat::create_chat(bool visible) {
    _input->setVisible(visible);
    _output->setVisible(visible);
    m_outputShown = visible;
    m_composer->setArmed(visible);
    if (visible) {
        connect(btn_add_smi, &ScreenControl::clicked, this, &sfondochat::attachsmi,
                Qt::UniqueConnection);
        recoverBufferAll();
    } else {
        disconnect(btn_add_smi, &ScreenControl::clicked, this, &sfondochat::attachsmi);
        delBufferAll();
    }
}

void sfondochat::attachsmi() {
    if (m_composer->smileyBox())
        return;
    m_stacking->raise(StackingOrder::Layer::smileyPicker);
    m_composer->openSmileys();
}
