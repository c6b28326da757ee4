#pragma once

#include <QIcon>

// The pictures of the window's buttons, drawn for this program at 16 x 16 (and sharper on high-density screens).
QIcon PictureGlyph();
QIcon PrinterGlyph();
QIcon PrintGlyph();
QIcon SlideShowGlyph();
QIcon StopGlyph();
