#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <iostream>
#include <string_view>
#include <vector>

// Every kept input of every target, the seeds and the inputs that once found a fault, through the target's entry:
// a fault found by a fuzzer stays fixed in the builds without libFuzzer.

namespace {

// The file's bytes in a block of exactly their size, so that a read past the end reaches the sanitizers.
std::vector<std::uint8_t> ReadInput(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

class KeptInputs : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(KeptInputs, RunCleanly) {
    const FuzzTarget target = GetParam();
    int seeds = 0;
    for (const char* folder : {"seeds", "regressions"}) {
        const QDir dir(
            QStringLiteral(FUZZ_DIR "/%1/%2").arg(QString::fromLatin1(folder), QString::fromLatin1(target.Name)));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
            // An entry that finds a fault aborts: the last name shown is the input that did it.
            std::cout << "input " << file.filePath().toStdString() << std::endl;
            const std::vector<std::uint8_t> input = ReadInput(file.filePath());
            ASSERT_FALSE(input.empty() && file.size() > 0) << "cannot read " << file.filePath().toStdString();
            target.Entry(input);
            if (folder == std::string_view("seeds")) ++seeds;
        }
    }
    EXPECT_GT(seeds, 0) << "every target starts from seeds";
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInputs, ::testing::ValuesIn(FuzzTargets),
                         [](const ::testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.Name); });

} // namespace
