// The chat screen shown or hidden behind a panel, the smiley picker and the soft keyboard moves
// of the cams column. The menu and its panels are ChatPanels'.
#include "sfondochat.h"

#include "boxsmiley.h"
#include "chatlog.h"
#include "zorvelsmiley.h"

namespace {
// The places of the cams column with the soft keyboard closed and open.
constexpr qreal kLowerLabel = 263;
constexpr qreal kLowerCam = 290;
constexpr qreal kUpperLabel = 4;
constexpr qreal kUpperCam = 31;
} // namespace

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

void sfondochat::followKeyboard(ChatComposer &composer) {
    connect(&composer, &ChatComposer::keyboardOpenChanged, this, &sfondochat::placeCamsColumn);
}

void sfondochat::placeCamsColumn(bool keyboardOpen) {
    my_nick->setY(keyboardOpen ? kUpperLabel : kLowerLabel);
    mycam->setY(keyboardOpen ? kUpperCam : kLowerCam);
    User_selezionato->setY(keyboardOpen ? kLowerLabel : kUpperLabel);
    // A zoomed cam keeps the whole canvas.
    if (!m_cams->zoomed())
        _convideo->setY(keyboardOpen ? kLowerCam : kUpperCam);
}
