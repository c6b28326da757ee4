#pragma once

#include "TestPlatform.h"
#include "UMain.h"

#include <gtest/gtest.h>
#include <memory>

// The main window over the 600-dpi test printer, created as the program creates it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Creates the window (FormCreate) and handles the messages it posted.
    void Start();
    // Handles every posted message, as the window's message loop would.
    static void RunQueue();
    // The value cells (centimetres, inches, dots) of a row of a table.
    static QStringList Values(TZtGrid* grid, int row);

    TestPlatform Platform;
    std::unique_ptr<TFMain> Window;
};
