/*
 * Builds the fixed-size main window and routes its events and posted messages to the window's
 * handlers. CreateControls places every control at absolute coordinates and sets up the printer
 * table G and the result table O alike. It also creates the sheet grid GSel, the preview and
 * magnifier images, the progress indicators and the buttons, and hooks their callbacks to handler
 * methods. FormCreate must then succeed, which needs a current printer, before the tables are
 * filled. Closing raises the stop flag and abandons waiting and loading. WndProc hands each posted
 * message to its handler in queue order.
 */
#include "UMain.h"

#include "Glyphs.h"
#include "Printer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <clocale>

namespace {

constexpr TColor LightGridColor = 12500670; // red 190, green 190, blue 190

// The base options for all three grids: O adds editing and highlighting, and GSel adds range
// selection.
constexpr TZtGridOptions TableOptions = ztgoFixedHorzLine | ztgoFixedVertLine | ztgoHorzLine | ztgoVertLine |
                                        ztgoColSizing | ztgoRowSizing | ztgoColMoving | ztgoRowMoving;

// G, O and GSel share these colours; G then overrides Color and GridColor for itself.
void SetUpGridColours(TZtGrid* grid) {
    grid->FixedColor = clBtnFace;
    grid->HotColor = 13679540;
    grid->CheckedColor = 14078930;
    grid->HotCheckedColor = 11767939;
    grid->FixedGridColor = clBtnShadow;
    grid->BorderColor = 6824456;
    grid->RangeBorderColor = clWindowText;
    grid->GridColor = LightGridColor;
}

constexpr TColor FrameColor = 6824456;      // red 8, green 34, blue 104
constexpr TColor MagnifierColor = 13679540; // red 180, green 187, blue 208

// The captions of the two tables; each table's row 0 heads its columns.
const char* const CaptionsOfG[] = {
    QT_TRANSLATE_NOOP("TFMain", "Ширина листа"),          QT_TRANSLATE_NOOP("TFMain", "Высота листа"),
    QT_TRANSLATE_NOOP("TFMain", "Отступ слева"),          QT_TRANSLATE_NOOP("TFMain", "Отступ сверху"),
    QT_TRANSLATE_NOOP("TFMain", "Отступ справа"),         QT_TRANSLATE_NOOP("TFMain", "Отступ снизу"),
    QT_TRANSLATE_NOOP("TFMain", "Гориз. разреш., точек"), QT_TRANSLATE_NOOP("TFMain", "Верт. разреш., точек"),
    QT_TRANSLATE_NOOP("TFMain", "Ширина области печати"), QT_TRANSLATE_NOOP("TFMain", "Высота области печати"),
};

const char* const CaptionsOfO[] = {
    QT_TRANSLATE_NOOP("TFMain", "Ширина картинки"),
    QT_TRANSLATE_NOOP("TFMain", "Высота картинки"),
    QT_TRANSLATE_NOOP("TFMain", "Гориз. разреш., пикс."),
    QT_TRANSLATE_NOOP("TFMain", "Верт. разреш., пикс."),
    QT_TRANSLATE_NOOP("TFMain", "Гориз. нахлест"),
    QT_TRANSLATE_NOOP("TFMain", "Верт. нахлест"),
    QT_TRANSLATE_NOOP("TFMain", "Поле слева"),
    QT_TRANSLATE_NOOP("TFMain", "Поле сверху"),
    QT_TRANSLATE_NOOP("TFMain", "Поле справа"),
    QT_TRANSLATE_NOOP("TFMain", "Поле снизу"),
    QT_TRANSLATE_NOOP("TFMain", "Ширина области печати"),
    QT_TRANSLATE_NOOP("TFMain", "Высота области печати"),
    QT_TRANSLATE_NOOP("TFMain", "Расст. м/у маркерами"),
};

// A table's rows as the window starts: the head of its columns, then one caption a row.
template <std::size_t N> QStringList InitialRows(const QString& head, const char* const (&captions)[N]) {
    // The heading row has four tab-separated cells, matching SetUpTable's four columns: the
    // caption column and three unit columns.
    QStringList rows{head + u'\t' + TFMain::tr("см") + u'\t' + TFMain::tr("дюймы") + u'\t' + TFMain::tr("точки")};
    // One row per caption follows the heading, so G has 1 + 10 = 11 rows and O has 1 + 13 = 14, as
    // SetUpTable is given.
    for (const char* caption : captions)
        rows << TFMain::tr(caption);
    return rows;
}

QStringList InitialRowsOfG() {
    return InitialRows(TFMain::tr("Свойства"), CaptionsOfG);
}

QStringList InitialRowsOfO() {
    QStringList rows = InitialRows(TFMain::tr("Параметры"), CaptionsOfO);
    // The picture's size is unknown until one is loaded.
    rows[1] += QStringLiteral("\t?\t?\t?");
    rows[2] += QStringLiteral("\t?\t?\t?");
    return rows;
}

// The settings that the printer table and the output table share.
void SetUpTable(TZtGrid* grid, int rows, TZtGridOptions options) {
    grid->SetColCount(4);
    grid->SetRowCount(rows);
    grid->SetFixedColCount(1);
    grid->SetFixedRowCount(1);
    grid->SetColWidths(QStringLiteral("46"));
    grid->SetDefColWidth(18);
    grid->SetDefRowHeight(16);
    grid->SetScaleAbleCol(true);
    grid->SetScaleAbleRow(false);
    grid->SetColParams(QStringLiteral("L;R;R;R"));
    grid->InputDirection = ztidVert;
    grid->WantTabs = false;
    grid->WantReturns = true;
    grid->SetWordWrap(false);
    grid->SetBorderStyle(bsSingle);
    grid->SetOptions(options);
    SetUpGridColours(grid);
}

const TFont WindowFont{QStringLiteral("MS Sans Serif"), -11, 0, clWindowText};

QFont BoldFont(const QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    return font;
}

template <class Label = QLabel>
Label* MakeLabel(QWidget* parent, int x, int y, int w, int h, const QString& text, bool bold = false) {
    auto* label = new Label(text, parent);
    label->setGeometry(x, y, w, h);
    if (bold) label->setFont(BoldFont(label));
    return label;
}

QPushButton* MakeButton(QWidget* parent, int x, int y, int w, int h, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setGeometry(x, y, w, h);
    return button;
}

} // namespace

TFMain::TFMain() {
    // The bitmap exists before any control can draw from it.
    State.PictureBitmap = std::make_unique<Bitmap>();
    CreateControls();
}

TFMain::~TFMain() {
    FormDestroy();
}

void TFMain::CreateControls() {
    setFont(ToQFont(WindowFont));
    setFixedSize(538, 476);

    Shape1 = new ShapeView(this, MagnifierColor, FrameColor);
    Shape1->setGeometry(411, 18, 120, 120);
    PreS = new ShapeView(this, clWhite, FrameColor);
    // Each frame is one pixel larger on every side than the image inside it: PreS and PreIm here,
    // Shape1 and ILupa above.
    PreS->setGeometry(319, 143, 212, 299);
    PreIm = new ImageView(this);
    PreIm->move(320, 144);
    PreIm->SetImageSize(210, 297);
    PreIm->OnMouseMove = [this](Qt::MouseButtons held, int x, int y) { PreImMouseMove(held, x, y); };
    PreIm->OnDblClick = [this] { PreImDblClick(); };
    ILupa = new ImageView(this);
    ILupa->move(412, 19);
    ILupa->SetImageSize(118, 118);
    ILupa->OnMouseMove = [this](Qt::MouseButtons held, int x, int y) { ILupaMouseMove(held, x, y); };
    ILupa->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers, Qt::MouseButtons, int, int) {
        ILupaMouseDown(button);
    };
    // Passing ILupa as sender marks a real double click, which switches markers afterwards;
    // mouse-move drags pass null.
    ILupa->OnDblClick = [this] { ILupaDblClick(ILupa); };
    Label1 = MakeLabel(this, 411, 4, 60, 13, tr("1 кв.см"));
    Label1->resize(Label1->sizeHint().width(), 13);
    Label2 = MakeLabel(this, 319, 4, 60, 13, tr("Листы"));
    LLupaXY = new RightAlignedLabel(this, 530, 4, 0, 13, Label1);

    GPict = new QGroupBox(tr(" Картинка "), this);
    GPict->setGeometry(7, 4, 305, 65);
    // The bold names keep clear of the frame line, which the style draws below the group's title.
    LPict = MakeLabel<PathLabel>(GPict, 8, 19, 289, 13, QStringLiteral("?"), true);
    LPictSize = MakeLabel(GPict, 104, 32, 192, 13, QString());
    LPictRat = MakeLabel(GPict, 104, 44, 192, 13, QString());
    BPict = MakeButton(GPict, 8, 32, 89, 25, tr("Выбра&ть..."));
    BPict->setIcon(PictureGlyph());
    connect(BPict, &QPushButton::clicked, this, [this] { BPictClick(); });

    GroupBox1 = new QGroupBox(tr(" Принтер "), this);
    GroupBox1->setGeometry(7, 69, 305, 175);
    LPrint = MakeLabel(GroupBox1, 104, 19, 193, 13, QString(), true);
    LPrintPort = MakeLabel(GroupBox1, 104, 31, 192, 13, QString());
    BPrinter = MakeButton(GroupBox1, 8, 16, 89, 25, tr("Выб&рать..."));
    BPrinter->setIcon(PrinterGlyph());
    connect(BPrinter, &QPushButton::clicked, this, [this] { BPrinterClick(); });
    // G has no editing option, so it only displays the printer's values.
    G = new TZtGrid(GroupBox1);
    G->setGeometry(8, 48, 289, 117);
    SetUpTable(G, 11, TableOptions);
    G->Font = WindowFont;
    G->Color = clBtnFace;
    G->GridColor = clBtnShadow;
    G->Rows() = InitialRowsOfG();

    GroupBox2 = new QGroupBox(tr(" Результат "), this);
    GroupBox2->setGeometry(7, 244, 305, 156);
    O = new TZtGrid(GroupBox2);
    O->setGeometry(8, 16, 289, 117);
    // O is the only editable table. It starts disabled and greyed out.
    SetUpTable(O, 14, TableOptions | ztgoDrawFocusSelected | ztgoEditing | ztgoEasyEdit | ztgoHighlighting);
    O->Rows() = InitialRowsOfO();
    // Grey text until a picture is loaded.
    O->Font = WindowFont;
    O->Font.Color = clBtnShadow;
    O->setEnabled(false);
    O->OnSetValue = [this](TZtGrid* sender, int c, int r, QString& value) { OSetValue(sender, c, r, value); };
    O->OnGetDrawValue = [this](TZtGrid* sender, int c, int r, QString& value) { OGetDrawValue(sender, c, r, value); };
    CBProp = new QCheckBox(tr("Сохр. пропорции"), GroupBox2);
    // The caption may reach towards the result label.
    CBProp->setGeometry(8, 136, std::max(113, CBProp->sizeHint().width()), 17);
    CBProp->setChecked(true);
    CBProp->setEnabled(false);
    LRes = new RightAlignedLabel(GroupBox2, 296, 137, 119, 13, CBProp);
    LRes->setFont(BoldFont(LRes));
    LRes->SetText(tr("Площадь, листов: ?"));
    LRes->setEnabled(false);

    GSel = new TZtGrid(this);
    GSel->setGeometry(319, 18, 86, 120);
    GSel->SetDefColWidth(16);
    GSel->SetDefRowHeight(16);
    GSel->SetScaleAbleCol(false);
    GSel->SetScaleAbleRow(false);
    GSel->SetDefColParam(QStringLiteral("C"));
    GSel->SetOptions(TableOptions | ztgoRangeSelect);
    GSel->InputDirection = ztidHorz;
    GSel->Font = WindowFont;
    SetUpGridColours(GSel);
    // Stays disabled until sheets exist to choose.
    GSel->setEnabled(false);
    GSel->OnKeyDown = [this](TZtGrid* sender, int& key, Qt::KeyboardModifiers shift) {
        GSelKeyDown(sender, key, shift);
    };
    GSel->OnSelect = [this](TZtGrid* sender, int c, int r) { GSelSelect(sender, c, r); };
    GSel->OnGetDrawValue = [this](TZtGrid* sender, int c, int r, QString& value) {
        GSelGetDrawValue(sender, c, r, value);
    };

    PBar = new QProgressBar(this);
    PBar->setGeometry(8, 401, 208, 10);
    PBar->setRange(0, 100);
    PBar->setTextVisible(false);
    PBar->hide();
    // The bar is too thin for a text: the sending's percentage is written beside it.
    LSending = MakeLabel(this, 220, 400, 92, 13, QString());
    LSending->hide();
    // A slow load shows in the job's places while no job runs.
    LoadBar = new QProgressBar(this);
    LoadBar->setGeometry(PBar->geometry());
    // A range of 0 to 0 makes Qt show a busy indicator with no percentage.
    LoadBar->setRange(0, 0);
    LoadBar->setTextVisible(false);
    LoadBar->hide();
    LLoading = MakeLabel(this, 220, 400, 92, 13, tr("Загрузка…"));
    LLoading->hide();
    LoadProgressDelay.setSingleShot(true);
    // A load shorter than 300 ms never shows its indicator. Otherwise the timer sets LoadShown and
    // ShowActivity displays it.
    LoadProgressDelay.setInterval(300);
    connect(&LoadProgressDelay, &QTimer::timeout, this, [this] {
        LoadShown = true;
        ShowActivity();
    });
    BPre = MakeButton(this, 8, 416, 26, 26, QString());
    // BPre and BPrint share BPrintClick, which receives the button itself, so its Tag can tell a
    // preview from a print.
    BPre->setProperty("Tag", 1);
    BPre->setIcon(SlideShowGlyph());
    BPre->setToolTip(tr("Просмотр листов по одному"));
    BPre->setEnabled(false);
    connect(BPre, &QPushButton::clicked, this, [this] { BPrintClick(BPre); });
    BPrint = MakeButton(this, 48, 416, 89, 26, tr("Пе&чатать"));
    BPrint->setProperty("Tag", 0);
    BPrint->setIcon(PrintGlyph());
    BPrint->setFont(BoldFont(BPrint));
    BPrint->setEnabled(false);
    connect(BPrint, &QPushButton::clicked, this, [this] { BPrintClick(BPrint); });
    BStop = MakeButton(this, 144, 416, 73, 26, tr("STOP"));
    BStop->setProperty("Tag", 1);
    BStop->setIcon(StopGlyph());
    BStop->setFont(BoldFont(BStop));
    BStop->hide();
    connect(BStop, &QPushButton::clicked, this, [this] { BStopClick(); });
    BExit = MakeButton(this, 245, 416, 67, 26, tr("В&ыход"));
    connect(BExit, &QPushButton::clicked, this, &QWidget::close);

    // A row of its own below the buttons: the window's other controls keep their places.
    CBMarks = new QCheckBox(tr("&Метки для сборки"), this);
    CBMarks->setGeometry(8, 448, CBMarks->sizeHint().width(), 17);
    connect(CBMarks, &QCheckBox::toggled, this, [this] {
        UpdateMarksNote();
        // Redrawn only when the sheet grid holds more than its heading row, the same condition
        // ShowSheet needs.
        if (GSel->RowCount() > 1) PostMessage(this, WM_SHOWSHEET, GSel->Col() - 1, GSel->Row() - 1);
    });
    const int noteLeft = CBMarks->geometry().right() + 9;
    // The note runs from just right of the checkbox to x = 312, the right edge of the group boxes
    // above. It may wrap onto two lines.
    LMarks = MakeLabel(this, noteLeft, 446, 312 - noteLeft, 28, tr("Для меток нужны поля или нахлест"));
    LMarks->setWordWrap(true);
    LMarks->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LMarks->hide();

    const QList<QWidget*> keyboardOrder{BPict, BPrinter, G, O, CBProp, GSel, BPre, BPrint, BStop, BExit, CBMarks};
    // Chains each control to the next, so Tab follows the list's order.
    for (qsizetype i = 1; i < keyboardOrder.size(); ++i)
        setTabOrder(keyboardOrder[i - 1], keyboardOrder[i]);
    // The title bar keeps only the close button. The window is centred on the primary screen's
    // free area when a screen is reported.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    // STOP is the window's cancel button, but only while a job runs.
    if (event->key() == Qt::Key_Escape && BStop->isVisible()) {
        BStop->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFMain::closeEvent(QCloseEvent* event) {
    // A job that is running stops at its next sheet, or its wait for the spooler ends now; its document is abandoned.
    // A load is given up without waiting for its decoder.
    State.StopRequested = true;
    Printer().GiveUpWaiting();
    CancelLoad();
    // Closing is never refused, even while a job or load is still in progress.
    event->accept();
}

bool TFMain::FormCreate() {
    // Without a current printer it fails before setting up anything, leaving the caller to decide
    // what to do.
    if (!Printer().HasCurrentPrinter()) return false;
    // The version is joined to the string literal at compile time.
    setWindowTitle(QCoreApplication::applicationName() + QStringLiteral(" " MOZAIKON_VERSION));
    // Number texts always use "." whatever the desktop's regional settings say.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");
    // Replaces the constructor's bitmap with an empty one.
    State.PictureBitmap = std::make_unique<Bitmap>();
    // Matches LupaSize, the size the magnifier code draws on.
    ILupa->SetImageSize(118, 118);
    RefreshPrinterTables();
    return true;
}

void TFMain::FormDestroy() {
    // Also run by the destructor, so the picture is released together with the window.
    State.PictureBitmap.reset();
}

void TFMain::WndProc(int msg, std::int32_t wParam, std::int32_t lParam) {
    // Messages posted with PostMessage arrive here in order. So the WM_LUPAUPDATE that ShowSheet
    // posts is handled after the sheet itself is drawn.
    switch (msg) {
    case WM_CELLCHANGED:
        CellChanged(wParam, lParam);
        break;
    case WM_RECALCSHEETS:
        RecalcSheets();
        break;
    case WM_SHOWSHEET:
        ShowSheet(wParam, lParam);
        break;
    case WM_LUPAUPDATE:
        LupaUpdate(wParam, lParam);
        break;
    // Any other message is ignored.
    default:
        break;
    }
}
