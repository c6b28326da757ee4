#pragma once

#include "Canvas.h"

#include <QString>
#include <vector>

class Bitmap;

// The first page of a marked print: the whole picture in small, the sheet grid over it with each sheet's name, the
// sheets left out of the print greyed, and a title with the poster's printed size and its number of sheets.
struct AssemblyMap {
    struct Sheet {
        TRect Poster; // the sheet's share of the poster, in poster dots
        QString Name;
        bool Printed = false;
    };

    TRect Page;            // the printable area
    int DotsPerInch = 300; // of the canvas
    int Margin = 0;        // inside the printable area
    int FontHeight = 8;
    int PosterWidth = 0, PosterHeight = 0; // dots
    QString Title;
    std::vector<Sheet> Sheets;

    void Draw(Canvas& canvas, const Bitmap& picture) const;
};
