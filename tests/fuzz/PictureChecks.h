#pragma once

#include <QImage>
#include <QString>

// A decoder's result: a 32-bit picture within FuzzMemoryLimit. A refusal (PictureError) is a result too.
void CheckDecoded(const QImage& picture);

// A metafile drawn by the decoder program as the picture loader runs it, under shorter limits of time so that a
// file the decoder chews on costs seconds, not minutes. extension: "emf" or "wmf".
void LoadMetafileInput(const QByteArray& bytes, const QString& extension);
