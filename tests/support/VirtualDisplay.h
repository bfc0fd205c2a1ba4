#pragma once
// A virtual X server (Xvfb) for one test: started on a display number of its own, made the
// process's $DISPLAY, and ended with the test. `program()` is empty where Xvfb is not
// installed (CI installs it through scripts/setup), so the test can skip. A server kept for
// several tests is made the $DISPLAY of each with `enter` and left with `leave`.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/ScopedEnv.h"

class VirtualDisplay {
  public:
    static std::string program() {
        for (const char* path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
            if (::access(path, X_OK) == 0) return path;
        return {};
    }

    // Starts the server with one screen of this size; `ready()` tells whether it came up.
    VirtualDisplay(int width = 1600, int height = 1000) {
        const std::string xvfb = program();
        if (xvfb.empty()) return;
        // A display number no other test process of this run takes.
        for (int attempt = 0; attempt < 20 && !ready_; ++attempt) {
            number_ = 100 + static_cast<int>((::getpid() * 7 + attempt * 13) % 800);
            if (std::filesystem::exists(socket())) continue;
            const std::string name = ":" + std::to_string(number_);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            pid_ = ::fork();
            if (pid_ == 0) {
                ::execl(xvfb.c_str(), "Xvfb", name.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
                        "tcp", "-noreset", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            // The server is up once its socket is there (real time: it starts in well under a second).
            for (int i = 0; i < 100 && !ready_; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                ready_ = std::filesystem::exists(socket());
                int status = 0;
                if (!ready_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
            }
        }
        if (ready_) env_.emplace(":" + std::to_string(number_));
    }
    ~VirtualDisplay() {
        env_.reset();
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return ready_; }
    void enter() {
        if (ready_ && !env_) env_.emplace(name());
    }
    // $DISPLAY is what it was before; the server goes on.
    void leave() { env_.reset(); }
    std::string name() const { return ":" + std::to_string(number_); }

  private:
    struct Env {
        explicit Env(const std::string& display) : value(display), display("DISPLAY", value.c_str()) {}
        std::string value;
        ScopedEnv display;
        ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
    };
    std::string socket() const { return "/tmp/.X11-unix/X" + std::to_string(number_); }

    int number_ = 0;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::optional<Env> env_;
};
