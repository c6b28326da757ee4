#pragma once

#include "Printer.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

typedef struct _http_s http_t;

// How long the spooler may keep the program waiting: to take a connection, to answer one request, or to take the
// next part of a document.
constexpr int SpoolerDeadlineMs = 3000;

// What the window goes on doing while a request waits for the spooler.
enum class WhileWaiting {
    Repaint,     // it repaints and can be closed; clicks and keys are dropped
    HandleEvents // every event is handled, as during a print job: STOP among them
};

// How far a request has come: written by the request on its thread, read by the one that waits.
struct SpoolerProgress {
    std::atomic<qint64> Done{0};
    std::atomic<qint64> Total{0};
};

// Asked while a request is under way, on the waiting thread; false gives the request up at once.
using KeepWaiting = std::function<bool(const SpoolerProgress&)>;

using SpoolerRequest = std::function<void(http_t*, SpoolerProgress&)>;
// Takes back, on the request's connection, what a request made on the spooler's side after it was given up.
using SpoolerUndo = std::function<void(http_t*)>;

// Raised when a request was given up because the caller no longer wanted it.
class SpoolerRequestGivenUp : public PrinterError {
public:
    SpoolerRequestGivenUp()
        : PrinterError(QCoreApplication::translate("PrinterError", "Запрос к службе печати отменён.")) {}
};

// The error raised when the spooler takes no connection or keeps a request waiting past the deadline.
PrinterError SpoolerDoesNotAnswer();

// Runs `request` with a connection to the spooler of its own on a thread of its own, while this thread goes on
// handling events. Raises PrinterError saying that the spooler does not answer when the connection or the request
// takes longer than the deadline (a request that reports progress: when it reports none for that long),
// SpoolerRequestGivenUp when `keepWaiting` says no, and whatever the request raises. A request left behind goes on
// alone until libcups next waits for the spooler, and ends then; it holds nothing of the caller's. With an `undo`,
// it goes on instead until the spooler answers, however late, and then runs `undo`.
void RunSpoolerRequest(SpoolerRequest request, WhileWaiting mode, const KeepWaiting& keepWaiting,
                       SpoolerUndo undo = {});

// Runs `request` the same way but does not wait for it: it waits for the spooler as long as the spooler takes.
void SendToSpoolerUnwatched(SpoolerRequest request);

// RunSpoolerRequest for a request with an answer; `undo` is given the answer.
template <class Answer>
Answer AskSpooler(std::function<Answer(http_t*, SpoolerProgress&)> request, WhileWaiting mode,
                  const KeepWaiting& keepWaiting, std::function<void(http_t*, const Answer&)> undo = {}) {
    // Shared with the request, which may outlive this call.
    auto answer = std::make_shared<std::optional<Answer>>();
    SpoolerUndo undoAnswer;
    if (undo)
        undoAnswer = [undo = std::move(undo), answer](http_t* http) {
            if (*answer) undo(http, **answer);
        };
    RunSpoolerRequest([request = std::move(request),
                       answer](http_t* http, SpoolerProgress& progress) { *answer = request(http, progress); },
                      mode, keepWaiting, std::move(undoAnswer));
    return std::move(**answer);
}
