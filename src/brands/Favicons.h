#pragma once
// Site icons: the icon file at the root of each web host that a pinned place
// shows, fetched once per host over HTTPS and kept in memory for the run. The
// bubble views observe `images` and redraw when an icon arrives.

#include "platform/gfx/Image.h"
#include "platform/Observable.h"

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>

class Favicons {
  public:
    using Images = std::map<std::string, platform::gfx::Image>;

    // The body of an icon answer is read up to this size; the request gives up after `timeout` seconds.
    static constexpr std::size_t maxIconBytes = 1024 * 1024;
    static constexpr double timeout = 10;

    // The one instance of the process.
    static Favicons& shared();

    Favicons();
    ~Favicons();
    Favicons(const Favicons&) = delete;
    Favicons& operator=(const Favicons&) = delete;

    // The icons fetched so far, by host (used exactly as given to `load`);
    // an absent host means no icon, or not yet.
    const platform::Observable<Images>& images() const;

    // Asks for the icon of `host` once per run. Main thread; returns at once.
    // A host that is not a DNS host name (letters, digits, hyphens and dots,
    // or a name with an IDNA form) asks nothing and is not remembered.
    void load(const std::string& host);

    // Whether `host` was asked for (successfully or not).
    bool wasAsked(const std::string& host) const;

    // Forgets every icon and every host asked, as at the start of a run; fetches under way are
    // dropped. A reference to `images` taken before is no longer valid.
    void forget();

    // The collections, shared with the fetches in flight (which outlive nothing they need).
    struct State;

  private:
    std::shared_ptr<State> state_;
};
