#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

class QDialog;

// Answers the next modal dialog once it shows, however long the program takes to get there (it may wait for the
// spooler first), from a timer that looks for it every 20 ms while the object lives. No dialog by the deadline fails
// the test; so does any modal dialog still open after it, which is then rejected: a late dialog, or one that the
// answer left open, never hangs the test. Destroyed before any dialog showed, it fails the test too.
class ModalDialogAnswer {
public:
    using Answer = std::function<void(QDialog* dialog)>;

    explicit ModalDialogAnswer(Answer answer, std::chrono::milliseconds deadline = std::chrono::seconds(60));
    ~ModalDialogAnswer();
    ModalDialogAnswer(const ModalDialogAnswer&) = delete;
    ModalDialogAnswer& operator=(const ModalDialogAnswer&) = delete;

    bool Answered() const { return Given; }

private:
    void Look();

    Answer Reply;
    bool Given = false;
    bool Overdue = false;
    QTimer Timer;
    QTimer Deadline;
};

// No modal dialog may show while the object lives (a real error box would wait for a click for ever): each one
// fails the test and is rejected.
class NoModalDialog {
public:
    NoModalDialog();

private:
    QTimer Timer;
};
