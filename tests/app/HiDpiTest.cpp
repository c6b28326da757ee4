#include "MainWindowFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

bool IsInk(QRgb pixel) {
    return qGray(pixel) < 100;
}

// The dark pixels' bounding box within a rectangle of the image, in the image's pixels.
QRect InkBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (IsInk(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// Hard edges inside the pairs of device pixels that one screen pixel covers (area starts at an even pixel): a
// picture drawn at half the resolution and enlarged has none (nearest neighbour doubles every pixel, smoothing
// leaves no hard edge at all).
int HardEdgesInsidePairs(const QImage& image, const QRect& area) {
    int edges = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); x += 2)
            if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x + 1, y))) > 100) ++edges;
    return edges;
}

class HiDpi : public MainWindowTest {
protected:
    // The window as the user sees it after loading a picture (a dark cross on white) and setting a width.
    QImage Render() {
        Start();
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(180, 0, 40, 300, Qt::black);
        QPainter(&picture).fillRect(0, 130, 400, 40, Qt::black);
        Window->AcceptPicture({std::move(picture), {}}, QStringLiteral("/pictures/cross.bmp"));
        RunQueue();
        Type(1, 1, "30");
        return Window->grab().toImage();
    }

    QList<QWidget*> Controls() const {
        return {Window->G,     Window->O,      Window->GSel,    Window->PreIm,  Window->ILupa,
                Window->BPict, Window->BPre,   Window->BPrint,  Window->BExit,  Window->LPict,
                Window->LRes,  Window->CBProp, Window->LLupaXY, Window->Label1, Window->Label2};
    }
};

// Run by the next test in a process of its own at twice the device pixel ratio.
TEST_F(HiDpi, DumpWindow) {
    const QString target = qEnvironmentVariable("MOZAIKON_DUMP_WINDOW");
    if (target.isEmpty()) GTEST_SKIP() << "a helper of SameLayoutAtTwiceTheSizeAndSharp";
    ASSERT_TRUE(Render().save(target));
}

TEST_F(HiDpi, SameLayoutAtTwiceTheSizeAndSharp) {
    const QImage normal = Render();
    ASSERT_EQ(normal.devicePixelRatio(), 1.0);
    QTemporaryDir dir;
    const QString dense = dir.filePath("dense.png");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");
    environment.insert("MOZAIKON_DUMP_WINDOW", dense);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HiDpi.DumpWindow"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    const QImage twice(dense);
    ASSERT_EQ(twice.size(), normal.size() * 2);

    for (QWidget* control : Controls()) {
        QRect area(control->mapTo(Window.get(), QPoint(0, 0)), control->size());
        // Whole rows only: the row that the scroll bar cuts shows a sliver whose ink depends on the outline.
        if (auto* grid = dynamic_cast<TZtGrid*>(control); grid && grid != Window->GSel)
            area.setHeight(grid->ClientRect().top() + 6 * grid->DefRowHeight());
        const QRect ink = InkBox(normal, area);
        const QRect denseInk = InkBox(twice, QRect(area.topLeft() * 2, area.size() * 2));
        ASSERT_FALSE(ink.isEmpty()) << control->metaObject()->className();
        // Twice the size, give or take what the face's hinting at 11 pixels narrows.
        const QRect halved(denseInk.topLeft() / 2, denseInk.size() / 2);
        const int slackX = 2 + ink.width() * 15 / 100, slackY = 2 + ink.height() * 15 / 100;
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_NEAR(halved.left(), ink.left(), slackX);
        EXPECT_NEAR(halved.top(), ink.top(), slackY);
        EXPECT_NEAR(halved.right(), ink.right(), slackX);
        EXPECT_NEAR(halved.bottom(), ink.bottom(), slackY);
    }
    // What the program draws itself: the cells of the tables (their top-left quarter, clear of the frame and the
    // scroll bars, which the style draws), the preview and the magnifier.
    const auto cells = [&](TZtGrid* grid) {
        const QRect client = grid->ClientRect();
        return QRect(grid->mapTo(Window.get(), client.topLeft()), client.size() / 2);
    };
    const auto whole = [&](QWidget* image) { return QRect(image->mapTo(Window.get(), QPoint(0, 0)), image->size()); };
    for (const QRect& area : {cells(Window->G), cells(Window->O), whole(Window->PreIm), whole(Window->ILupa)})
        EXPECT_GT(HardEdgesInsidePairs(twice, QRect(area.topLeft() * 2, area.size() * 2)), 0)
            << "enlarged from half the resolution: " << area.x() << ", " << area.y();
    // The button glyphs have pictures of their own for dense screens.
    for (QPushButton* button : {Window->BPict, Window->BPrinter, Window->BPre, Window->BPrint, Window->BStop})
        EXPECT_EQ(button->icon().pixmap(QSize(16, 16), 2.0).width(), 32);
}

} // namespace
