/*
 * Polls for the active modal widget every 20 ms from Qt timers, so an event loop must run for
 * anything to happen. A ModalDialogAnswer hands the first QDialog it sees to its answer and, once
 * its deadline has passed, rejects every dialog it finds; a NoModalDialog rejects each one at
 * once.
 */
#include "ModalDialogAnswer.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

namespace {

// Reports the dialog's title and class name as a test failure, then rejects it so that the loop
// blocked in it returns.
void RejectUnexpected(QDialog* dialog, const char* why) {
    ADD_FAILURE() << why << ": \"" << dialog->windowTitle().toStdString() << "\" (" << dialog->metaObject()->className()
                  << ")";
    dialog->reject();
}

} // namespace

ModalDialogAnswer::ModalDialogAnswer(Answer answer, std::chrono::milliseconds deadline) : Reply(std::move(answer)) {
    QObject::connect(&Timer, &QTimer::timeout, [this] { Look(); });
    Timer.start(20);
    Deadline.setSingleShot(true);
    QObject::connect(&Deadline, &QTimer::timeout, [this] {
        if (!Given) ADD_FAILURE() << "no modal dialog showed before the deadline";
        Overdue = true;
        Look();
    });
    Deadline.start(deadline);
}

ModalDialogAnswer::~ModalDialogAnswer() {
    // When the deadline has fired, its failure is already reported, so none is added here.
    if (!Given && !Overdue) ADD_FAILURE() << "no modal dialog showed";
}

void ModalDialogAnswer::Look() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Between the answer and the deadline, a dialog still open is left alone; only after the
    // deadline is it rejected.
    if (!Given && !Overdue) {
        Given = true;
        Reply(dialog);
        return;
    }
    if (Overdue) RejectUnexpected(dialog, "a modal dialog was open past the deadline");
}

NoModalDialog::NoModalDialog() {
    QObject::connect(&Timer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            RejectUnexpected(dialog, "an unexpected modal dialog showed");
    });
    Timer.start(20);
}
