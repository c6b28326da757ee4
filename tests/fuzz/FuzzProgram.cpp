#include "FuzzTargets.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

// The libFuzzer program of one target; the build names the target in MOZAIKON_FUZZ_TARGET.

// The leak check is for our code. fontconfig, which librsvg asks for fonts the first time an SVG has text, keeps a few
// blocks of its own configuration unreachable; libheif's AV1 decoder loses the data it handed to dav1d when dav1d
// refuses it; libxml2 loses the entity values it was reading when librsvg stops it in an entity that expands too far
// (each one seen here).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdav1d.so\nleak:libxml2.so\n";
}

namespace {

FuzzEntry Entry = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    // The metafile loader starts its helper through Qt, and an SVG's text needs Qt's fonts: a headless GUI
    // application object, as the program has a window's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static QGuiApplication application(qtArgc, *argv);
    const auto* target = std::find_if(std::begin(FuzzTargets), std::end(FuzzTargets), [](const FuzzTarget& t) {
        return std::strcmp(t.Name, MOZAIKON_FUZZ_TARGET) == 0;
    });
    if (target == std::end(FuzzTargets)) {
        std::fprintf(stderr, "no fuzz target named %s\n", MOZAIKON_FUZZ_TARGET);
        std::exit(2);
    }
    Entry = target->Entry;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Entry({data, size});
    return 0;
}
