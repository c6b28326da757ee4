#include "Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

QColor PaletteColor(int index) {
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 1:  // background
    case 12: // application work space
        return palette.color(QPalette::Window).darker(110);
    case 2:  // active caption
    case 13: // highlight
    case 27:
        return palette.color(QPalette::Highlight);
    case 3: // inactive caption
    case 28:
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4:  // menu
    case 15: // button face
    case 0:  // scroll bar
    case 10:
    case 11:
        return palette.color(QPalette::Button);
    case 5: // window
        return palette.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return palette.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
        return palette.color(QPalette::Text);
    case 9:  // caption text
    case 14: // highlight text
        return palette.color(QPalette::HighlightedText);
    case 16: // button shadow
        return palette.color(QPalette::Dark);
    case 17: // grey text
    case 19:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return palette.color(QPalette::ButtonText);
    case 20: // button highlight
        return palette.color(QPalette::Light);
    case 22: // 3D light
        return palette.color(QPalette::Midlight);
    case 23: // tooltip text
        return palette.color(QPalette::ToolTipText);
    case 24: // tooltip background
        return palette.color(QPalette::ToolTipBase);
    default:
        return palette.color(QPalette::Text);
    }
}

} // namespace

QColor ToQColor(TColor color) {
    if (IsSystemColor(color)) return PaletteColor(color & 0xFF);
    if (color == clNone || color == clDefault) return PaletteColor(8);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
