// The HTTP client over loopback TLS, the host-name check, observable
// notifications, and what a capture pays for the icon of a host already asked.

#include "brands/Favicons.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"
#include "platform/net/HostName.h"
#include "platform/net/Http.h"
#include "platform/net/HttpTesting.h"
#include "platform/net/LoopbackServer.h"
#include "platform/Observable.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

platform::RunLoop& loop() {
    auto& main = platform::RunLoop::main();
    main.adoptCurrentThread();
    main.setBackgroundInline(false);
    return main;
}

void runUntilIdle() {
    while (platform::net::HttpClient::shared().inFlight() > 0)
        loop().runFor(0.0005);
}

// A capture asks for the icon of its host; for a host already asked that is one set lookup.
void BM_FaviconsLoadAskedHost(benchmark::State& state) {
    platform::clock::useReal();
    platform::net::testing::reset();
    // Sealed: a host without a route is refused at once and nothing leaves the machine.
    platform::net::testing::connectHost("unused.test", 443, "127.0.0.1", 9);
    Favicons favicons;
    std::vector<std::string> hosts;
    for (int i = 0; i < 1000; ++i)
        hosts.push_back("site" + std::to_string(i) + ".example.test");
    for (const auto& host : hosts)
        favicons.load(host); // refused at once for want of a route, but asked
    runUntilIdle();
    std::size_t i = 0;
    for (auto _ : state) {
        favicons.load(hosts[i++ % hosts.size()]);
    }
    platform::net::testing::reset();
}
BENCHMARK(BM_FaviconsLoadAskedHost);

void BM_DnsHostName(benchmark::State& state) {
    const std::string host =
        state.range(0) ? "www.bücher-und-zeitschriften.example" : "www.example-site.co.uk";
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::net::dnsHostName(host));
    state.SetLabel(state.range(0) ? "IDNA" : "ASCII");
}
BENCHMARK(BM_DnsHostName)->Arg(0)->Arg(1);

void BM_ObservableChange(benchmark::State& state) {
    platform::Observable<int> value(0);
    std::vector<platform::Subscription> readers;
    long heard = 0;
    for (int i = 0; i < state.range(0); ++i)
        readers.push_back(value.subscribe([&] { ++heard; }));
    int next = 0;
    for (auto _ : state)
        value.set(++next);
    benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_ObservableChange)->Arg(1)->Arg(8)->Arg(64);

void BM_TrackAndRebuild(benchmark::State& state) {
    std::vector<std::unique_ptr<platform::Observable<int>>> fields;
    for (int i = 0; i < 16; ++i)
        fields.push_back(std::make_unique<platform::Observable<int>>(i));
    int rebuilds = 0;
    for (auto _ : state) {
        auto token = platform::track(
            [&] {
                for (auto& f : fields)
                    benchmark::DoNotOptimize(f->get());
            },
            [&] { ++rebuilds; });
        fields[3]->modify([](int& v) { ++v; });
    }
    benchmark::DoNotOptimize(rebuilds);
}
BENCHMARK(BM_TrackAndRebuild);

// GET requests of a small body over TLS on loopback, `range(0)` at once; each
// request opens its own connection (the test server closes it after one answer).
void BM_HttpsGetLoopback(benchmark::State& state) {
    platform::clock::useReal();
    loop().reset();
    platform::net::testing::reset();
    nettest::Authority authority;
    nettest::LoopbackServer server(authority, {"bench.test"});
    server.http().Get("/icon", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1024, 'x'), "application/octet-stream");
    });
    server.start();
    platform::net::testing::trustAuthority(authority.pem());
    if (!server.route("bench.test")) {
        state.SkipWithError("no route");
        return;
    }
    const int together = static_cast<int>(state.range(0));
    long failed = 0;
    for (auto _ : state) {
        for (int i = 0; i < together; ++i)
            platform::net::HttpClient::shared().start(platform::net::Request::get("https://bench.test/icon"),
                                                      [&](platform::net::Result r) {
                                                          if (!r.ok() || r.response->body.size() != 1024)
                                                              ++failed;
                                                      });
        runUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * together);
    if (failed) state.SkipWithError("a request failed");
    platform::net::testing::reset();
    loop().reset();
}
BENCHMARK(BM_HttpsGetLoopback)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
