/*
 * Keeps the installed desktop in one pointer; Application asserts that one was installed.
 */
#include "Platform.h"

#include <cassert>

namespace {
Desktop* CurrentDesktop = nullptr;
} // namespace

Desktop& Application() {
    assert(CurrentDesktop);
    return *CurrentDesktop;
}

void InstallDesktop(Desktop* desktop) {
    CurrentDesktop = desktop;
}
