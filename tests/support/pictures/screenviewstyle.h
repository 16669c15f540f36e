#pragma once

#include "textrenderer.h"
#include "zorvelsmiley.h"

#include <QColor>

namespace smileytest {

// A chat output set up as the chat screen and the private window set up theirs: rich text,
// following the newest line, not selectable, 18 px sans with 4 px leading.
inline void styleLikeTheScreens(smiley::zorvelSmiley &view) {
    view.setHtml(true);
    view.setAutoScroll(true);
    view.textfield()->setSelectable(false);
    smiley::TextFormat format;
    format.font = QStringLiteral("_sans");
    format.size = 18;
    format.color = QColor(Qt::black);
    format.leading = 4;
    format.bold = format.italic = format.underline = false;
    view.setDefaultTextFormat(format);
}

} // namespace smileytest
