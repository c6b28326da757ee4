#pragma once

#include "WmfApi.h"

// The device layer's bitmaps: a device-independent bitmap of the file decoded into a QImage that the wmfBMP
// owns until libwmf frees it.
void ReadBitmap(wmfAPI* api, wmfBMP_Read_t* read);
void FreeBitmap(wmfAPI* api, wmfBMP* bitmap);
