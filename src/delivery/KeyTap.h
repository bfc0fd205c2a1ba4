#pragma once
// KeyTap: the session key-down event tap and its hand-over to the main thread.
//
// The tiles are non-activating panels, so the keys that should act on a tile
// go to the application in front. The tap sees every key-down of the login
// session first, on a thread of its own ("key tap") with its own run loop.
// Ordinary typing passes at once on that thread; the few keys that can mean
// something over a tile (every Command chord, Return, keypad Enter,
// Control-Tab), and the notices that the system turned the tap off, are
// handed synchronously to the main thread, where the handler decides whether
// the key is consumed (then the tap drops it for every application).
//
// The main thread never waits for the tap thread, so the hand-over cannot
// deadlock; the handler must not block.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/events.h"

class KeyTap {
  public:
    // Runs on the main thread for each event handed over; true when the event
    // is consumed (dropped for every application).
    using Handler = std::function<bool(platform::events::Type type, const platform::events::Event& event)>;

    KeyTap() = default;
    // Ends the tap thread (the application keeps its tap until the process
    // ends; a test's tap ends with the test).
    ~KeyTap();
    KeyTap(const KeyTap&) = delete;
    KeyTap& operator=(const KeyTap&) = delete;

    // Main thread, before `start`: what the hand-over calls.
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Logs whether the process is trusted for Accessibility.
    void listen() const;
    // Creates the tap and its thread. Called once, at start-up (later calls do
    // nothing). Without the Accessibility permission there is no tap until the
    // next launch.
    void start();
    // Whether a tap was made, and whether it takes events now.
    bool hasTap() const { return tap_ != nullptr; }
    bool isEnabled() const;
    // Main thread: turns the tap on again after the system turned it off.
    void enable();

    // The tap's callback (the "key tap" thread): passes ordinary keys at
    // once and hands the others to the main thread; `user` is the KeyTap.
    static platform::events::Event* callback(platform::events::TapProxy* proxy, platform::events::Type type,
                                             platform::events::Event* event, void* user);
    // Whether a key-down is handed to the main thread: Command held, Return
    // (36), keypad Enter (76), or Tab (48) with Control held.
    static bool needsMain(std::int64_t key, bool command, bool control);
    // Logs a key that reached the tap late (more than 100 ms and under 60 s
    // after its timestamp); `waited` is "yes" or "no": whether the main
    // thread was asked.
    static void noteSlowKey(const platform::events::Event& event, std::string_view waited);
    // The slow-key line for a delay, none when the delay is not logged.
    static std::optional<std::string> slowKeyLine(std::uint64_t delayNanos, std::string_view waited);

    // Main thread: what the tap thread's hand-over runs. A notice that the
    // tap was turned off enables it again first; the handler then answers.
    bool handOver(platform::events::Type type, const platform::events::Event& event);

  private:
    Handler handler_;
    bool started_ = false;
    std::shared_ptr<platform::events::TapPort> tap_;
    std::thread thread_;
};
