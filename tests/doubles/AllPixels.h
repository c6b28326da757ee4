#pragma once

#include "PictureFile.h"

// Every pixel of a loaded picture, decoded whole when it is held as its file.
inline QImage AllPixels(const LoadedPicture& picture) {
    return picture.Held ? picture.Held->Pixels(QRect(QPoint(0, 0), picture.Size())) : picture.Image;
}
