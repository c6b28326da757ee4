#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>

// The decoder's answer (see Protocol.h): the memory file that the program maps once the decoder has exited.

// An image of that size whose pixels lie in the memory file, sized and reserved for it whole; a second one takes the
// file over from the first. Raises std::bad_alloc when the memory is not there.
QImage SharedPictureImage(QSize size, QImage::Format format);

// A PictureAllocator for the decoders: the first image they make, normally the picture itself, lies in the memory
// file, so that it needs no copy; later ones (a decoder's own intermediate images) have memory of their own.
QImage FirstImageShared(int width, int height, QImage::Format format);

// Whether the image's pixels are those of SharedPictureImage.
bool IsSharedPicture(const QImage& picture);

// Puts an RGB32 picture into the memory file, unless it lies there already.
void HandOver(const QImage& picture);

// Puts a drawing's PDF document, whose page measures pageSize points, beside the picture in the memory file.
// Raises std::bad_alloc when the memory is not there.
void HandOverDrawing(const QByteArray& pdf, QSizeF pageSize);

// Leaves the reason for a refusal in the memory file in place of a picture.
void WriteReason(const char* reason);
