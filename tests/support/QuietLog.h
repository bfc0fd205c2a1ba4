#pragma once
// Keeps the log lines of what a benchmark runs out of its report: one captured
// log for the whole program, emptied with quiet().clear() as lines pile up.

#include "platform/log.h"

inline platform::CapturedLog& quiet() {
    static platform::CapturedLog log;
    return log;
}
