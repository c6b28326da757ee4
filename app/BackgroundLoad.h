#pragma once

#include "PictureFile.h"

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <variant>

class QObject;

// Loads a picture; a long load should give up once its token asks it to stop.
using PictureLoader = std::function<LoadedPicture(std::stop_token stop)>;

// What a loader gave: its picture, or the exception it raised.
class LoadOutcome {
public:
    explicit LoadOutcome(std::variant<LoadedPicture, std::exception_ptr> result) : Result(std::move(result)) {}
    // The picture; raises again what the loader raised.
    LoadedPicture Take();

private:
    std::variant<LoadedPicture, std::exception_ptr> Result;
};

// Runs one loader on a thread of its own and hands its outcome to the receiver's thread. Once cancelled or
// destroyed it hands over nothing: the thread is asked to stop but never waited for, and what it still gives is
// dropped on that thread.
class BackgroundLoad {
public:
    using Finished = std::function<void(LoadOutcome outcome)>;

    // finished runs on receiver's thread, in its event loop; receiver must outlive this object.
    BackgroundLoad(PictureLoader loader, QObject* receiver, Finished finished);
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    void Cancel();

    // Loader threads of this process that have not returned yet, cancelled ones included.
    static int RunningThreads();

private:
    struct Shared;
    std::shared_ptr<Shared> State;
};
