#pragma once

#include "AssemblyMap.h"
#include "BackgroundLoad.h"
#include "Controls.h"
#include "LayoutState.h"
#include "Messages.h"
#include "PictureFile.h"
#include "Print.h"
#include "SheetMarks.h"
#include "ZtGrid.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// Messages the main window posts to itself; later messages of a chain read cells that earlier ones wrote.
constexpr int WM_CELLCHANGED = WM_USER + 0;
constexpr int WM_RECALCSHEETS = WM_USER + 1;
constexpr int WM_SHOWSHEET = WM_USER + 9;
constexpr int WM_LUPAUPDATE = WM_USER + 10;

// Why a row of the output table cannot be printed, if it cannot.
enum class OutOfRange {
    None,
    UnderAnInch,              // the picture or the printable area is less than an inch
    UnderAPixelPerCentimetre, // the resolution on paper
    HalfThePrintableArea,     // an overlap of half the printable width or height or more
    InsidePrinterMargin,      // a margin inside the printer's unprintable margin
    NoPrintableArea,          // the margins leave nothing to print on
    BeyondPrinterArea,        // a printable area wider or higher than the printer prints
};

// The program's one window: the printer and output tables, the sheet grid, the preview, the magnifier and the
// print job.
class TFMain : public MessageWindow<QWidget> {
    // Its texts, written in Russian, are translated under the context "TFMain".
    Q_DECLARE_TR_FUNCTIONS(TFMain)

public:
    TFMain();
    ~TFMain() override;

    // Returns false when there is no printer: the window must not be shown and the program ends.
    bool FormCreate();
    void FormDestroy();

    // Printer metrics and unit conversion.
    QString DotsText(int Dots, int Axis) const;
    std::optional<int> DotsToPreview(int Dots) const;
    void RefreshPrinterTables();
    int ReadTableInt(int CombinedRow, int Col) const;

    // Picture and printer choice.
    void BPictClick();
    void BPrinterClick();
    // Loads a picture file as if it were chosen in the open dialog (see StartLoad).
    void LoadPicture(const QString& fileName);
    // Runs the loader off the window's thread, giving up a load still running: the newest choice wins. After a moment
    // the window shows that it loads, and STOP cancels the load. Its picture is then taken over as fileName's; a
    // failure shows the error box and changes nothing, and so does a cancelled load.
    void StartLoad(const QString& fileName, PictureLoader loader);
    // From StartLoad until the load's outcome is taken over or the load is cancelled.
    bool IsLoading() const { return Loading != nullptr; }
    // Gives up the running load, if any: whatever it still gives is dropped.
    void CancelLoad();
    // For a PDF document, asks for its password when it is locked and for the page when it has several; nothing when
    // the user cancelled. Raises PictureError when the document cannot be read.
    std::optional<PageChoice> ChoosePage(const QString& fileName);
    // Takes a decoded picture as the working bitmap and resets the tables to one printer dot per pixel, or, for a
    // picture drawn to a size, to that size.
    void AcceptPicture(LoadedPicture picture, const QString& fileName);

    // Output parameters and their linked recalculation.
    void OSetValue(TZtGrid* Sender, int ACol, int ARow, QString& Value);
    void UpdateMarkerDistance();
    // Draws the caption of a row of the output table in bold red when its value cannot be printed.
    void OGetDrawValue(TZtGrid* Sender, int ACol, int ARow, QString& Value);
    // The rule by which the caption of a row of the output table is drawn red.
    OutOfRange OutOfRangeOf(int ARow) const;

    // Sheet layout and the sheet grid.
    void RecalcSheets();
    // Which rectangle of the picture sheet (i, j) carries, and where it lands on the page or in the preview.
    bool SheetRects(int i, int j, TRect& Source, TRect& Target, bool ForPreview);
    std::optional<int> PageToPreviewX(int x) const;
    std::optional<int> PageToPreviewY(int y) const;
    void GSelSelect(TZtGrid* Sender, int ACol, int ARow);
    void GSelGetDrawValue(TZtGrid* Sender, int ACol, int ARow, QString& Value);
    void GSelKeyDown(TZtGrid* Sender, int& Key, Qt::KeyboardModifiers Shift);

    // Sheet preview, magnifier and markers.
    void ClearPreview();
    void DrawPrintableFrame();
    void DrawMarkers(Canvas& canvas, const TRect& Source, const TRect& Target);
    // Draws Source of the picture into Target from the picture's drawing, at pixels (the pixels Target covers on its
    // device, or more); false when the picture is no drawing or its drawing cannot be drawn in time.
    bool CopyFromDrawing(Canvas& canvas, const TRect& Target, const TRect& Source, const QSize& pixels);
    // The assembly marks of sheet (i, j) on its printed page or in the preview; place is its page number in the
    // print, 0 for a sheet that is not printed. Nothing when the sheet has no rectangles.
    std::optional<SheetMarks> MarksOf(int i, int j, int place, bool ForPreview);
    // The first page of a marked print.
    AssemblyMap MapOfPoster();
    // The poster's printed size: "120 × 80 cm".
    QString PosterSizeText() const;
    // Tells, while marks are asked for, when some side of a sheet has no room for them.
    void UpdateMarksNote();
    void ShowSheet(std::int32_t i, std::int32_t j);
    void LupaUpdate(std::int32_t wParam, std::int32_t lParam);
    void PreImMouseMove(Qt::MouseButtons Shift, int X, int Y);
    void PreImDblClick();
    void ILupaMouseMove(Qt::MouseButtons Shift, int X, int Y);
    // A real double click has a sender and switches to the other marker; a drag has none.
    void ILupaDblClick(QObject* Sender);
    void ILupaMouseDown(Qt::MouseButton Button);

    // Printing and slide preview: BPrint (Tag 0) prints the marked sheets, BPre (Tag 1) shows them one by one.
    void BPrintClick(QPushButton* Sender);
    void BStopClick();

    LayoutState State;
    TPrinterInfo PInfo;
    // False for a window that is never shown (the command line's): its preview and magnifier are not drawn, and
    // its pictures are loaded for printing only.
    bool DrawsPreviews = true;

    // Controls, in the window's keyboard order where they take the focus.
    QGroupBox* GPict = nullptr;
    PathLabel* LPict = nullptr;
    QLabel* LPictSize = nullptr;
    QLabel* LPictRat = nullptr;
    QPushButton* BPict = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* LPrint = nullptr;
    QLabel* LPrintPort = nullptr;
    QPushButton* BPrinter = nullptr;
    TZtGrid* G = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    RightAlignedLabel* LRes = nullptr;
    TZtGrid* O = nullptr;
    QCheckBox* CBProp = nullptr;
    TZtGrid* GSel = nullptr;
    QPushButton* BPre = nullptr;
    QPushButton* BPrint = nullptr;
    QPushButton* BStop = nullptr;
    QPushButton* BExit = nullptr;
    QCheckBox* CBMarks = nullptr;
    QLabel* LMarks = nullptr;
    QProgressBar* PBar = nullptr;
    QLabel* LSending = nullptr;
    QProgressBar* LoadBar = nullptr;
    QLabel* LLoading = nullptr;
    ShapeView* Shape1 = nullptr;
    ShapeView* PreS = nullptr;
    ImageView* PreIm = nullptr;
    ImageView* ILupa = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    RightAlignedLabel* LLupaXY = nullptr;

protected:
    void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The layout's inputs in printer dots, read afresh from the tables at every use.
    struct SheetInputs {
        int PWd = 0, PHd = 0, OvX = 0, OvY = 0, ML = 0, MT = 0, MR = 0, MB = 0, SW = 0, SH = 0, OffX = 0, OffY = 0;
        std::int64_t UW() const { return static_cast<std::int64_t>(SW) - ML - MR; }
        std::int64_t UH() const { return static_cast<std::int64_t>(SH) - MT - MB; }
        std::int64_t StepX() const { return UW() - OvX; }
        std::int64_t StepY() const { return UH() - OvY; }
    };
    SheetInputs ReadSheetInputs() const;
    static std::optional<int> PageToPreview(std::int64_t page, int offset, int imageSize, int paperSize);

    // A failed step of the print job, in the words the user sees.
    struct JobFailure {
        QString Text;
    };
    // Runs one step of the print job; a spooler error becomes a JobFailure that says which step failed.
    static void Step(const QString& what, const std::function<void()>& action);
    void WalkSheets(PrintDocument* document);
    // Shows the sheet, lets pending messages run, then prints or pauses; false when STOP was pressed.
    struct JobPages {
        int Pages = 0;  // begun in the document
        int Sheets = 0; // of them sheets of the poster
    };
    bool HandleSheet(PrintDocument* document, int g, int f, const TRect& source, const TRect& target, JobPages& pages);
    void StepProgress();
    // The STOP button shows while a job runs or a load has run for a moment; the job's progress has the bar's place.
    void ShowActivity();
    // Shows on the bar, and in words beside it, how much of the document has gone to the printer.
    void ShowSending(qint64 sent, qint64 total);
    void EndJob();

    void TakeLoadedPicture(const QString& fileName, LoadOutcome outcome);
    // The error box of a picture that cannot be loaded.
    void ShowLoadError();

    std::unique_ptr<BackgroundLoad> Loading;
    QTimer LoadProgressDelay;
    bool LoadShown = false;
    bool JobRunning = false;

    void CreateControls();
    void SetTableRow(TZtGrid* grid, int row, const QString& values);
    QString ResolutionText(int dpi) const;
    void SetLengthRow(int R, int Dots);
    void SetResolutionRow(int R, int Ppi);
    // A typed value as what WM_CELLCHANGED carries: dots, or pixels per inch for rows 3 and 4.
    std::optional<std::int32_t> TypedValueToDots(int ACol, int ARow, Fixed4 V) const;
    void CellChanged(std::int32_t W, std::int32_t L);
    void PostScaleFromMarkerDistance(std::int32_t W);
};
