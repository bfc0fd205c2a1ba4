#include "platform/Caches.h"

#include <mutex>
#include <utility>

namespace platform::caches {
namespace {

struct Entry {
    std::string name;
    std::function<void()> reset;
};

struct Registry {
    std::mutex lock;
    std::vector<Entry> entries;
};

// Built on first use, so that caches may enrol from static initialisers of any file.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

bool enrol(std::string name, std::function<void()> reset) {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.entries.push_back(Entry{std::move(name), std::move(reset)});
    return true;
}

void resetAll() {
    std::vector<std::function<void()>> resets;
    {
        auto& r = registry();
        std::lock_guard guard(r.lock);
        for (const auto& entry : r.entries)
            resets.push_back(entry.reset);
    }
    // Outside the lock, so that a reset may use a cache that enrols on first use.
    for (const auto& reset : resets)
        if (reset) reset();
}

std::vector<std::string> names() {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    std::vector<std::string> out;
    for (const auto& entry : r.entries)
        out.push_back(entry.name);
    return out;
}

} // namespace platform::caches
