import QtQuick
import Zorvel.Shell

// The app's mark: a speech bubble holding a video camera, drawn at any size.
Item {
    id: logo

    implicitWidth: 120
    implicitHeight: 120

    Rectangle {
        anchors.fill: parent
        radius: width * 0.26
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#FF5A5F" }
            GradientStop { position: 1.0; color: Theme.accentDark }
        }
    }

    Canvas {
        anchors.fill: parent
        antialiasing: true
        onPaint: {
            const ctx = getContext("2d")
            const w = width, h = height
            ctx.reset()
            // Bubble with its tail at the lower left.
            ctx.fillStyle = "#FFFFFF"
            const bx = w * 0.16, by = h * 0.2, bw = w * 0.68, bh = h * 0.48, r = w * 0.12
            ctx.beginPath()
            ctx.moveTo(bx + r, by)
            ctx.lineTo(bx + bw - r, by)
            ctx.arcTo(bx + bw, by, bx + bw, by + r, r)
            ctx.lineTo(bx + bw, by + bh - r)
            ctx.arcTo(bx + bw, by + bh, bx + bw - r, by + bh, r)
            ctx.lineTo(bx + w * 0.34, by + bh)
            ctx.lineTo(bx + w * 0.1, by + bh + h * 0.16)
            ctx.lineTo(bx + w * 0.14, by + bh)
            ctx.lineTo(bx + r, by + bh)
            ctx.arcTo(bx, by + bh, bx, by + bh - r, r)
            ctx.lineTo(bx, by + r)
            ctx.arcTo(bx, by, bx + r, by, r)
            ctx.closePath()
            ctx.fill()
            // Camera: body and lens.
            ctx.fillStyle = Theme.accent
            const cx = w * 0.29, cy = h * 0.33, cw = w * 0.27, ch = h * 0.22, cr = w * 0.04
            ctx.beginPath()
            ctx.moveTo(cx + cr, cy)
            ctx.lineTo(cx + cw - cr, cy)
            ctx.arcTo(cx + cw, cy, cx + cw, cy + cr, cr)
            ctx.lineTo(cx + cw, cy + ch - cr)
            ctx.arcTo(cx + cw, cy + ch, cx + cw - cr, cy + ch, cr)
            ctx.lineTo(cx + cr, cy + ch)
            ctx.arcTo(cx, cy + ch, cx, cy + ch - cr, cr)
            ctx.lineTo(cx, cy + cr)
            ctx.arcTo(cx, cy, cx + cr, cy, cr)
            ctx.closePath()
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(cx + cw + w * 0.02, cy + ch * 0.5)
            ctx.lineTo(cx + cw + w * 0.15, cy + ch * 0.05)
            ctx.lineTo(cx + cw + w * 0.15, cy + ch * 0.95)
            ctx.closePath()
            ctx.fill()
        }
    }
}
