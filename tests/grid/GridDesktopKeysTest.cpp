#include "GridTestSupport.h"
#include "ZtGridInplaceEditor.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

// Keys pressed on a real X server as a person presses them, under the keyboard layouts of a Russian desktop. Runs
// inside scripts/with-xvfb; setxkbmap changes that private server's layout only. Keys are named by their X keycode,
// the place on the keyboard: 38 A, 54 C, 11 the key 2, 10 the key 1, 20 the key -, 59 the key ",", 61 the key "/".

namespace {

constexpr int Deadline = 10000; // ms for a helper program and for the keys to arrive

void Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ASSERT_TRUE(process.waitForFinished(Deadline))
        << program.toStdString() << " did not finish: " << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
}

void SetLayout(const QString& layout) {
    Run("setxkbmap", {"-layout", layout});
}

void PressKeys(const QStringList& keys) {
    Run("xdotool", QStringList{"key", "--delay", "20"} + keys);
}

// A grid that takes the keyboard focus from the X server and records what it is told.
struct KeyboardGrid {
    KeyboardGrid() {
        g.grid.OnKeyDown = [this](TZtGrid*, int& key, Qt::KeyboardModifiers) { Codes.push_back(key); };
        g.grid.OnKeyPress = [this](TZtGrid*, QChar& key) { Typed += key; };
        Activate(g.grid);
    }
    // Waits until OnKeyDown has seen `count` keys; every key is handled whole before the next one comes.
    void WaitForKeys(std::size_t count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Codes.size() >= count; }, Deadline))
            << Codes.size() << " of " << count << " keys arrived";
    }

    SmallGrid<> g;
    std::vector<int> Codes;
    QString Typed;
};

class DesktopKeys : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under scripts/with-xvfb"; }
    void TearDown() override { SetLayout("us"); }
};

TEST_F(DesktopKeys, OnKeyDownGetsTheSameCodeForAKeyOnEveryLayout) {
    const struct {
        const char* layout;
        const char* typed; // proves that the layout is in force
    } layouts[] = {
        {"us", "a@/c,"},
        {"ru", "ф\".сб"},
        {"ru,us", "ф\".сб"},
        {"us,ru", "a@/c,"},
    };
    for (const auto& l : layouts) {
        SetLayout(l.layout);
        KeyboardGrid k;
        PressKeys({"38", "shift+11", "61", "54", "59"});
        k.WaitForKeys(6);
        EXPECT_EQ(k.Codes, (std::vector<int>{65, 16, 50, 191, 67, 188})) << l.layout;
        EXPECT_EQ(k.Typed.toStdString(), l.typed) << l.layout;
    }
}

TEST_F(DesktopKeys, CtrlWithAKeyOfTheRussianLayoutTypesNothing) {
    SetLayout("ru");
    KeyboardGrid k;
    k.g.grid.SetOptions(ztgoDefaultOptions | ztgoEditing | ztgoEasyEdit);
    PressKeys({"ctrl+54", "ctrl+10", "ctrl+20", "ctrl+61"});
    k.WaitForKeys(8);
    EXPECT_EQ(k.Codes, (std::vector<int>{17, 67, 17, 49, 17, 189, 17, 191}));
    EXPECT_FALSE(k.g.grid.EditorShown());
    EXPECT_EQ(k.Typed.toStdString(), "");

    // Without Ctrl, and with Ctrl and Alt together, the keys type.
    PressKeys({"38"});
    k.WaitForKeys(9);
    ASSERT_TRUE(k.g.grid.EditorShown());
    EXPECT_EQ(k.g.grid.InplaceEditor()->text().toStdString(), "ф");
    k.g.grid.ShowEditor(false);
    PressKeys({"ctrl+alt+10"});
    k.WaitForKeys(12);
    ASSERT_TRUE(k.g.grid.EditorShown());
    EXPECT_EQ(k.g.grid.InplaceEditor()->text().toStdString(), "1");
}

} // namespace
