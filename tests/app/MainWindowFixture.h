#pragma once

#include "QtPrinting.h"
#include "TestPlatform.h"
#include "UMain.h"

#include <gtest/gtest.h>
#include <memory>

// A posted message as the window handled it.
struct HandledMessage {
    int Msg;
    std::int32_t WParam;
    std::int32_t LParam;

    bool operator==(const HandledMessage&) const = default;
};

inline void PrintTo(const HandledMessage& m, std::ostream* os) {
    *os << "(" << m.Msg - WM_USER << ": " << m.WParam << ", " << m.LParam << ")";
}

// The main window, recording every message it handles.
class RecordingWindow : public TFMain {
public:
    std::vector<HandledMessage> Handled;

    // The last message of a number handled.
    std::optional<HandledMessage> Last(int msg) const {
        for (auto m = Handled.rbegin(); m != Handled.rend(); ++m)
            if (m->Msg == msg) return *m;
        return std::nullopt;
    }

    // The cell-changed and recalculation messages handled, in order.
    std::vector<HandledMessage> Chain() const {
        std::vector<HandledMessage> chain;
        for (const HandledMessage& m : Handled)
            if (m.Msg == WM_CELLCHANGED || m.Msg == WM_RECALCSHEETS) chain.push_back(m);
        return chain;
    }

protected:
    void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) override {
        Handled.push_back({msg, wParam, lParam});
        TFMain::WndProc(msg, wParam, lParam);
    }
};

// The main window over the 600-dpi test printer, created as the program creates it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Creates the window (FormCreate) and handles the messages it posted.
    void Start();
    // Starts the window and loads a picture of the given size, as a successful load does.
    void StartWithPicture(int width, int height);
    // Handles every posted message, as the window's message loop would.
    static void RunQueue();
    // The value cells (centimetres, inches, dots) of a row of a table.
    static QStringList Values(TZtGrid* grid, int row);
    // Commits a typed text to a cell of the output table as the grid does, and runs the messages that follow.
    QString Type(int col, int row, const QString& text);
    // Types a text into a cell of the output table through the grid's in-place editor, confirms it as the grid does
    // when the editor closes, and runs the messages that follow.
    void TypeInCell(int col, int row, const QString& text);

    TestPlatform Platform;
    std::unique_ptr<RecordingWindow> Window;
};
