#include "brands/Favicons.h"

#include "platform/Caches.h"
#include "platform/loop/Task.h"
#include "platform/net/HostName.h"
#include "platform/net/Http.h"
#include "platform/text/Url.h"

#include <utility>

namespace net = platform::net;
using platform::gfx::Image;

struct Favicons::State {
    platform::Observable<Images> images;
    platform::Observable<std::set<std::string>> asked;
};

namespace {

// The address of a host's root icon file, built from its parts.
std::optional<std::string> iconAddress(const std::string& host) {
    auto name = net::dnsHostName(host);
    if (!name) return std::nullopt;
    std::string address = "https://";
    address += *name;
    address += "/favicon.ico";
    // The parts were checked one by one; the whole must read back the same way.
    auto url = platform::Url::parse(address);
    if (!url || url->host() != name || url->port() || url->user() || url->query() || url->fragment() ||
        url->path() != "/favicon.ico")
        return std::nullopt;
    return url->absoluteString();
}

platform::Task<void> fetchIcon(std::weak_ptr<Favicons::State> weak, std::string host, std::string address) {
    net::Request request = net::Request::get(std::move(address));
    request.timeout = Favicons::timeout;
    request.maxBodyBytes = Favicons::maxIconBytes;
    // Sites often keep their icon on another host (www., a CDN). The request
    // carries nothing of the user's (no cookie, no key, no header of ours), and
    // the client follows "https" redirects only, so following them is safe.
    request.followRedirects = true;
    auto fetch = net::HttpClient::shared().fetch(std::move(request));
    net::Result result = co_await fetch;
    // Any failure is silent: the bubble keeps the application's icon.
    if (!result.response || result.response->status != 200) co_return;
    auto image = Image::decode(result.response->bytes());
    if (!image || image->isEmpty()) co_return;
    auto state = weak.lock();
    if (!state) co_return;
    state->images.modify([&](Favicons::Images& all) { all[host] = std::move(*image); });
}

} // namespace

Favicons& Favicons::shared() {
    static Favicons instance;
    [[maybe_unused]] static const bool enrolled =
        platform::caches::enrol("favicons.shared", [] { instance.forget(); });
    return instance;
}

Favicons::Favicons() : state_(std::make_shared<State>()) {}
Favicons::~Favicons() = default;

const platform::Observable<Favicons::Images>& Favicons::images() const {
    return state_->images;
}

void Favicons::forget() {
    state_ = std::make_shared<State>();
}

bool Favicons::wasAsked(const std::string& host) const {
    return state_->asked->contains(host);
}

void Favicons::load(const std::string& host) {
    if (state_->asked->contains(host)) return;
    auto address = iconAddress(host);
    if (!address) return;
    state_->asked.modify([&](std::set<std::string>& hosts) { hosts.insert(host); });
    fetchIcon(state_, host, std::move(*address));
}
