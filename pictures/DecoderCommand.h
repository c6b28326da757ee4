#pragma once

#include "DecoderClient.h"

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <stop_token>

// How the program runs the decoder. DecodeInDecoder uses DefaultDecoderCommand(); tests point the client at
// stand-in programs and tighter limits.
struct DecoderCommand {
    QString Program;
    std::chrono::milliseconds Timeout; // wall-clock time for the whole run
    int CpuSeconds;                    // the decoder's limit of processor time
};

DecoderCommand DefaultDecoderCommand();

// DecodeInDecoder, running the given command.
LoadedPicture RunDecoder(const DecoderCommand& command, const QString& path, DecoderKind kind, std::int64_t memoryLimit,
                         std::stop_token stop = {});
