#pragma once

#include <QCoreApplication>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// The program's command line, `mozaikon [OPTIONS] PICTURE`, read into a request and nothing more: reading it needs
// no application object, so that --help, --version and a usage error are answered before any window or spooler.

// The process's exit status for each outcome of a poster made from the command line.
enum class PosterExit {
    Success = 0,
    Usage = 2,      // a wrong option or value
    Picture = 3,    // the picture cannot be read
    OutOfRange = 4, // a value the window would show red
    Output = 5,     // the printer or the file failed
};

enum class LengthUnit { Centimetres, Millimetres, Inches, Dots };

// A length as given: its number as text (digits with an optional fraction) and its unit.
struct TypedLength {
    QString Number;
    LengthUnit Unit = LengthUnit::Centimetres;
};

// A resolution on paper as given: pixels per inch, per centimetre or per millimetre.
struct TypedResolution {
    QString Number;
    LengthUnit Unit = LengthUnit::Inches;
};

// A rectangle of the sheet grid, in its 1-based sheet columns and rows, first to last inclusive.
struct SheetRange {
    int FirstColumn = 1, FirstRow = 1, LastColumn = 1, LastRow = 1;
};

// What the command line asks for; every value unset is left as the window sets it.
struct PosterRequest {
    QString Picture;
    QString OutputPdf;   // -o: the built-in PDF printer writes this file
    QString PrinterName; // --printer: a queue of the spooler
    std::optional<TypedLength> Width, Height;
    std::optional<TypedResolution> Resolution;
    std::optional<QString> ScalePercent;
    std::optional<int> Page; // of a PDF document, from 1
    std::optional<TypedLength> Overlap;
    std::optional<std::array<TypedLength, 4>> Margins; // left, top, right, bottom
    std::optional<QPageSize> Paper;
    bool Landscape = false;
    std::vector<SheetRange> Sheets; // every sheet when empty
    bool Marks = false;             // the assembly marks and map
    bool Help = false;
    bool Version = false;

    bool Prints() const { return !OutputPdf.isEmpty() || !PrinterName.isEmpty(); }
};

// The command line read: a request, or the one line that says which option is wrong and why.
struct ParsedCommandLine {
    PosterRequest Request;
    QString Error;
};

// The texts of the command line, written in Russian as the window's are, in one translation context.
class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // Reads the arguments after the program's name.
    static ParsedCommandLine Parse(const QStringList& arguments);
    // The usage: the synopsis and one line for each option.
    static QString Usage();
    static QString VersionText();
};
