/*
 * Answers device calls from flags the test sets. A step told to fail returns false and leaves its
 * state flag alone, while init() counts failed calls too.
 */
#include "fakedeviceservices.h"

FakeDeviceServices::FakeDeviceServices(QObject *parent)
    : DeviceServices(parent) {}

bool FakeDeviceServices::init() {
    ++m_initCount;
    return !m_failInit;
}

bool FakeDeviceServices::setDisplayModeNormal() {
    if (m_failDisplayMode)
        return false;
    m_displayModeNormal = true;
    return true;
}

bool FakeDeviceServices::enableBackButton() {
    if (m_failBackButton)
        return false;
    m_backButtonEnabled = true;
    return true;
}

void FakeDeviceServices::setKeyboardHeights(const QList<std::optional<int>> &heights) {
    // Never left empty, so the index in keyboardHeight() cannot become -1.
    m_heights = heights.isEmpty() ? QList<std::optional<int>>{0} : heights;
    m_keyboardReads = 0;
}

std::optional<int> FakeDeviceServices::keyboardHeight() {
    // Heights {0, 300} read as 0, 300, 300 and so on.
    const int i = std::min<int>(m_keyboardReads, m_heights.size() - 1);
    ++m_keyboardReads;
    return m_heights[i];
}
