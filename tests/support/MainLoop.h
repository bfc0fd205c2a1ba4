#pragma once
// Puts the main loop on the calling thread, emptied, for a test or a benchmark.

#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"

// Time moves only when the loop is advanced, and background work runs inline,
// so every run is the same.
inline platform::RunLoop& useVirtualMainLoop() {
    platform::clock::useVirtual();
    auto& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    loop.setBackgroundInline(true);
    return loop;
}

// The real clock, and background work on worker threads.
inline platform::RunLoop& useRealMainLoop() {
    platform::clock::useReal();
    auto& loop = platform::RunLoop::main();
    loop.adoptCurrentThread();
    loop.reset();
    loop.setBackgroundInline(false);
    return loop;
}
