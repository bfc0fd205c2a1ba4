#pragma once
// The process-wide caches, in one list. A cache that lives for the whole process (decoded
// pictures, parsed tables, answers kept per key) enrols its reset beside its definition: a
// function-local static on first use,
//
//   std::map<std::string, Image, std::less<>>& drawnImages() {
//       static std::map<std::string, Image, std::less<>> cache;
//       [[maybe_unused]] static const bool enrolled =
//           platform::caches::enrol("symbols.drawnImages", [] { cache.clear(); });
//       return cache;
//   }
//
// and state at namespace scope in the initialiser of a constant beside it. `resetAll` empties
// every enrolled cache, so that what follows runs as in a fresh process (the virtual-clock test
// fixture calls it around each case). A reset empties a cache and never reconfigures anything:
// settings and overrides made for tests keep their own set and undo calls.
//
// Enrolling is safe during static initialisation and from any thread. `resetAll` runs on the main
// thread while no work that reads the caches is under way.

#include <functional>
#include <string>
#include <vector>

namespace platform::caches {

// Adds the reset of the cache `name` to the list. Answers true, so that a cache can enrol in the
// initialiser of a constant.
bool enrol(std::string name, std::function<void()> reset);

// Runs every enrolled reset, in the order of enrolment.
void resetAll();

// The names of the enrolled caches, in the order of enrolment.
std::vector<std::string> names();

} // namespace platform::caches
