#include "SpoolerRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cups/cups.h>
#include <mutex>
#include <thread>

namespace {

// A request and what it shares with the thread that waits for it.
struct Call {
    enum Outcome { Running, Finished, GivenUp };

    SpoolerRequest Request;
    SpoolerUndo Undo;
    SpoolerProgress Progress;
    std::atomic<int> State{Running}; // leaves Running once, to the side that gets there first
    std::exception_ptr Error;        // written before State becomes Finished
    std::mutex Lock;                 // with Ended, tells a waiter that the request finished
    std::condition_variable Ended;

    // True when the request finished before anyone gave it up.
    bool Finish() {
        const std::lock_guard<std::mutex> hold(Lock);
        int running = Running;
        const bool first = State.compare_exchange_strong(running, Finished);
        Ended.notify_all();
        return first;
    }

    // True when it was given up before it finished.
    bool GiveUp() {
        int running = Running;
        return State.compare_exchange_strong(running, GivenUp);
    }

    // Most answers come at once: a moment's wait spares them the window's event loop.
    bool FinishesSoon() {
        std::unique_lock<std::mutex> hold(Lock);
        return Ended.wait_for(hold, std::chrono::milliseconds(50), [this] { return State.load() == Finished; });
    }
};

// libcups asks this each tenth of a second that the spooler keeps it waiting: 0 ends the wait with an error.
int GoOnWaiting(http_t*, void* data) {
    const auto* call = static_cast<Call*>(data);
    return call->State.load() != Call::GivenUp || call->Undo ? 1 : 0;
}

void Serve(const std::shared_ptr<Call>& call) {
    http_t* http = nullptr;
    try {
        http =
            httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, SpoolerDeadlineMs, nullptr);
        if (!http) throw SpoolerDoesNotAnswer();
        httpSetTimeout(http, 0.1, GoOnWaiting, call.get());
        call->Request(http, call->Progress);
    } catch (...) {
        call->Error = std::current_exception();
    }
    if (!call->Finish() && call->Undo && http && !call->Error) call->Undo(http);
    if (http) httpClose(http);
}

// Drops clicks and keys meant for the program's windows while it exists.
class InputHeldBack : public QObject {
public:
    InputHeldBack() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputHeldBack() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHeldBack(const InputHeldBack&) = delete;
    InputHeldBack& operator=(const InputHeldBack&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

PrinterError SpoolerDoesNotAnswer() {
    return PrinterError(QCoreApplication::translate("PrinterError", "Служба печати не отвечает."),
                        "the print spooler at " + std::string(cupsServer()) + " does not answer");
}

void SendToSpoolerUnwatched(SpoolerRequest request) {
    auto call = std::make_shared<Call>();
    call->Request = std::move(request);
    std::thread(Serve, call).detach();
}

void RunSpoolerRequest(SpoolerRequest request, WhileWaiting mode, const KeepWaiting& keepWaiting, SpoolerUndo undo) {
    auto call = std::make_shared<Call>();
    call->Request = std::move(request);
    call->Undo = std::move(undo);
    if (!keepWaiting(call->Progress)) throw SpoolerRequestGivenUp();
    std::thread(Serve, call).detach();

    if (!call->FinishesSoon()) {
        std::optional<InputHeldBack> heldBack;
        if (mode == WhileWaiting::Repaint) heldBack.emplace();
        // Wakes the loop below to look at the request, which tells nothing to this thread itself.
        QTimer look;
        look.start(20);
        QElapsedTimer quiet;
        quiet.start();
        qint64 seen = 0;
        while (call->State.load() == Call::Running) {
            if (const qint64 done = call->Progress.Done.load(); done != seen) {
                seen = done;
                quiet.restart();
            }
            if (!keepWaiting(call->Progress) && call->GiveUp()) throw SpoolerRequestGivenUp();
            if (quiet.elapsed() >= SpoolerDeadlineMs && call->GiveUp()) throw SpoolerDoesNotAnswer();
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    if (call->Error) std::rethrow_exception(call->Error);
}
