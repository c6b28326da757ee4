#include "BackgroundLoad.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> RunningLoaderThreads{0};
}

LoadedPicture LoadOutcome::Take() {
    if (const auto* error = std::get_if<std::exception_ptr>(&Result)) std::rethrow_exception(*error);
    return std::move(std::get<LoadedPicture>(Result));
}

struct BackgroundLoad::Shared {
    std::mutex Mutex;
    // Null once the load is cancelled or its outcome handed over; guarded by Mutex.
    QObject* Receiver = nullptr;
    Finished OnFinished;
    std::stop_source Stop;

    // On the loader's thread. The lock keeps the receiver from being cancelled, and so from dying, while the outcome
    // is posted to it; a receiver that dies afterwards takes the posted outcome with it.
    static void Post(const std::shared_ptr<Shared>& shared, LoadOutcome outcome) {
        const std::lock_guard lock(shared->Mutex);
        if (shared->Receiver == nullptr) return;
        QMetaObject::invokeMethod(
            shared->Receiver,
            [shared, outcome = std::move(outcome)]() mutable { Deliver(*shared, std::move(outcome)); },
            Qt::QueuedConnection);
    }

    // On the receiver's thread. A load cancelled while its outcome waited in the queue hands over nothing.
    static void Deliver(Shared& shared, LoadOutcome outcome) {
        Finished finished;
        {
            const std::lock_guard lock(shared.Mutex);
            if (shared.Receiver == nullptr) return;
            shared.Receiver = nullptr;
            finished = std::move(shared.OnFinished);
        }
        // Unlocked: the receiver may destroy the load, or start another, from here.
        finished(std::move(outcome));
    }
};

BackgroundLoad::BackgroundLoad(PictureLoader loader, QObject* receiver, Finished finished)
    : State(std::make_shared<Shared>()) {
    State->Receiver = receiver;
    State->OnFinished = std::move(finished);
    ++RunningLoaderThreads;
    std::thread([shared = State, loader = std::move(loader)]() mutable {
        std::variant<LoadedPicture, std::exception_ptr> result;
        try {
            result = loader(shared->Stop.get_token());
        } catch (...) {
            result = std::current_exception();
        }
        Shared::Post(shared, LoadOutcome(std::move(result)));
        // What the loader holds goes before the thread counts as ended.
        loader = nullptr;
        shared.reset();
        --RunningLoaderThreads;
    }).detach();
}

BackgroundLoad::~BackgroundLoad() {
    Cancel();
}

void BackgroundLoad::Cancel() {
    {
        const std::lock_guard lock(State->Mutex);
        State->Receiver = nullptr;
        State->OnFinished = nullptr;
    }
    State->Stop.request_stop();
}

int BackgroundLoad::RunningThreads() {
    return RunningLoaderThreads;
}
