#pragma once

#include "MetafileLoader.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>

// How the program runs the metafile helper. LoadMetafile uses DefaultHelperCommand(); tests point the client at
// stand-in programs and tighter limits.
struct HelperCommand {
    QString Program;
    std::chrono::milliseconds Timeout; // wall-clock time for the whole run
    int CpuSeconds;                    // the helper's limit of processor time
};

HelperCommand DefaultHelperCommand();

// LoadMetafile, running the given command.
QImage RunMetafileHelper(const HelperCommand& command, const QString& path, MetafileKind kind,
                         std::int64_t memoryLimit);
