#include "MainWindowFixture.h"

#include "Messages.h"

void MainWindowTest::SetUp() {
    Window = std::make_unique<TFMain>();
}

void MainWindowTest::Start() {
    ASSERT_TRUE(Window->FormCreate());
    RunQueue();
}

void MainWindowTest::RunQueue() {
    ProcessPendingMessages();
}

QStringList MainWindowTest::Values(TZtGrid* grid, int row) {
    return {grid->GetCell(1, row), grid->GetCell(2, row), grid->GetCell(3, row)};
}
