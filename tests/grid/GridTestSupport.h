#pragma once

#include "QtPrinting.h"
#include "ZtGrid.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

// Resizes a shown grid so that its client area (inside the border, beside the scroll bars) has the given size.
inline void SetClientSize(TZtGrid& grid, int width, int height) {
    grid.resize(100, 80);
    const QRect client = grid.ClientRect();
    grid.resize(100 - client.width() + width, 80 - client.height() + height);
}

// A point inside cell (c, r), which must be wholly visible, in widget coordinates.
inline QPoint CellPoint(const TZtGrid& grid, int c, int r) {
    int x, y, w, h;
    EXPECT_TRUE(grid.CellRect(c, r, x, y, w, h)) << c << "," << r;
    return grid.ClientRect().topLeft() + QPoint(x + w / 2, y + h / 2);
}

inline void Activate(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// A press, a release, and the second press that Qt delivers as a double click.
inline void DoubleClick(TZtGrid& grid, QPoint pos) {
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(&grid, Qt::LeftButton, Qt::NoModifier, pos);
}

inline QScrollBar* Bar(const TZtGrid& grid, Qt::Orientation orientation) {
    for (QScrollBar* bar : grid.findChildren<QScrollBar*>())
        if (bar->orientation() == orientation) return bar;
    return nullptr;
}

// The grid's notifications as text, in the order they came: "select 1,2", "mark 3,4", "unmark -1,-1", ...
struct EventLog {
    std::vector<std::string> Events;

    void Attach(TZtGrid& grid) {
        grid.OnSelect = Recorder("select");
        grid.OnMarkCell = Recorder("mark");
        grid.OnUnmarkCell = Recorder("unmark");
    }
    TZtGridNotifyEvent Recorder(std::string name) {
        return [this, name](TZtGrid*, int c, int r) {
            Events.push_back(name + " " + std::to_string(c) + "," + std::to_string(r));
        };
    }
    std::vector<std::string> Take() { return std::exchange(Events, {}); }
};

// Stands in for the in-place editor: records every request to open (true) or close (false) it.
class EditorProbe : public TZtGrid {
public:
    bool ShowEditor(bool Show) override {
        Requests.push_back(Show);
        return false;
    }
    std::vector<bool> TakeRequests() { return std::exchange(Requests, {}); }

    std::vector<bool> Requests;
};

// A shown grid of `cols` x `rows` cells, each 50 x 20 pixels, with a client area of 200 x 100: four columns and
// five rows fit wholly.
template <class Grid = TZtGrid> struct SmallGrid {
    explicit SmallGrid(int cols = 10, int rows = 10) {
        grid.SetScaleAbleCol(false);
        grid.SetDefColWidth(50);
        grid.show();
        SetClientSize(grid, 200, 100);
        grid.SetColCount(cols);
        grid.SetRowCount(rows);
    }
    Grid grid;
};
