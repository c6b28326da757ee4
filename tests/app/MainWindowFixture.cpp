/*
 * Drives a RecordingWindow the way the running program would. Each helper does one user-level
 * action and then drains the posted-message queue, so every follow-up message has been handled
 * before a test checks anything. The actions are creating the form, accepting a picture,
 * committing a cell text, or typing it through the editor.
 */
#include "MainWindowFixture.h"

#include "Messages.h"
#include "ZtGridInplaceEditor.h"

void MainWindowTest::SetUp() {
    Window = std::make_unique<RecordingWindow>();
}

void MainWindowTest::Start() {
    ASSERT_TRUE(Window->FormCreate());
    RunQueue();
}

void MainWindowTest::StartWithPicture(int width, int height) {
    Start();
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    Window->AcceptPicture({std::move(picture), {}}, QStringLiteral("/pictures/test.bmp"));
    RunQueue();
    // Forgets what the load itself posted, so Chain and Last report only messages caused after the
    // picture is in place.
    Window->Handled.clear();
}

void MainWindowTest::RunQueue() {
    ProcessPendingMessages();
}

QStringList MainWindowTest::Values(TZtGrid* grid, int row) {
    return {grid->GetCell(1, row), grid->GetCell(2, row), grid->GetCell(3, row)};
}

QString MainWindowTest::Type(int col, int row, const QString& text) {
    QString value = text;
    // The text goes in as a modifiable copy and that copy is returned, so the caller sees whatever
    // OSetValue left in it (the tests expect "0" for refused text and "" for cells that cannot be
    // typed).
    Window->OSetValue(Window->O, col, row, value);
    RunQueue();
    return value;
}

void MainWindowTest::TypeInCell(int col, int row, const QString& text) {
    TZtGrid* grid = Window->O;
    grid->MoveTo({col, row}, false, false);
    ASSERT_TRUE(grid->ShowEditor(true)) << "no editor on " << col << "," << row;
    for (const QChar c : text)
        grid->InplaceEditor()->Type(c);
    // Closing the editor is what confirms the typed text; the messages it posts only run in the
    // RunQueue that follows.
    grid->ShowEditor(false);
    RunQueue();
}
