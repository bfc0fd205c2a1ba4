#pragma once
// Threads of the system's own (besides the main thread and the worker pools).

#include <functional>
#include <string>
#include <thread>

namespace platform {

// How urgently a thread's work is scheduled.
enum class ThreadQoS { userInteractive, userInitiated, utility, background };

// Starts a named thread running `body`. The name shows in debuggers and crash
// reports (at most 15 bytes of it on Linux).
std::thread startThread(std::string name, ThreadQoS qos, std::function<void()> body);

} // namespace platform
