// Transcript readers on large synthetic transcripts:
//   - the whole-file title scan over a 200 MiB transcript (and a 20 MiB one
//     beside it): throughput, and the peak of heap memory during one scan,
//     which must stay bounded by the chunk size and not grow with the file;
//   - the titles of the same file, read from its bounded windows;
//   - the tail of a 4 MiB transcript and the working test on it.
//
// The files are written once to a temporary folder (and are in the page
// cache while measured): the figures are the readers' own cost, not the disk's.

#include "chat/ChatHistory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <unistd.h>

// --- heap accounting: current and peak bytes held through operator new ------

namespace {
std::atomic<std::size_t> heapNow{0};
std::atomic<std::size_t> heapPeak{0};

void* counted(std::size_t size) {
    void* block = std::malloc(size + 16);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const std::size_t now = heapNow.fetch_add(size) + size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(block) + 16;
}

void uncounted(void* pointer) noexcept {
    if (!pointer) return;
    char* block = static_cast<char*>(pointer) - 16;
    heapNow.fetch_sub(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

// Runs `read` and gives its answer; `peak` becomes the larger of itself and the
// most the heap grew by during the read.
template <class Read> auto withPeakHeap(std::size_t& peak, Read read) {
    const std::size_t before = heapNow.load();
    heapPeak.store(before);
    auto found = read();
    peak = std::max(peak, heapPeak.load() - before);
    return found;
}
} // namespace

void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* p) noexcept {
    uncounted(p);
}
void operator delete[](void* p) noexcept {
    uncounted(p);
}
void operator delete(void* p, std::size_t) noexcept {
    uncounted(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    uncounted(p);
}

namespace {

// --- synthetic transcripts ---------------------------------------------------

std::string userLine(int n) {
    return R"({"parentUuid":"a-)" + std::to_string(n - 1) +
           R"(","isSidechain":false,"userType":"external","cwd":"/Users/alice/app","sessionId":"7f9c2b1e-0000-4000-8000-000000000001","version":"2.1.40","type":"user","message":{"role":"user","content":"Please look at the failing test in module )" +
           std::to_string(n) + R"( and fix the cause, not the symptom."},"uuid":"u-)" + std::to_string(n) +
           R"(","timestamp":"2026-03-01T09:00:05.120Z"})"
           "\n";
}

std::string assistantLine(int n, std::size_t textBytes, const char* stop) {
    std::string text;
    text.reserve(textBytes);
    static const std::string words = "the handler retries the request once the queue drains and logs it ";
    while (text.size() < textBytes)
        text += words;
    text.resize(textBytes);
    return R"({"parentUuid":"u-)" + std::to_string(n) +
           R"(","isSidechain":false,"userType":"external","cwd":"/Users/alice/app","sessionId":"7f9c2b1e-0000-4000-8000-000000000001","version":"2.1.40","message":{"model":"claude-opus-4-5-20251101","id":"msg_)" +
           std::to_string(n) + R"(","type":"message","role":"assistant","content":[{"type":"text","text":")" +
           text + R"("}],"stop_reason":)" + stop +
           R"(,"stop_sequence":null,"usage":{"input_tokens":5,"cache_creation_input_tokens":300,"cache_read_input_tokens":49200,"output_tokens":40}},"requestId":"req_)" +
           std::to_string(n) + R"(","type":"assistant","uuid":"a-)" + std::to_string(n) +
           R"(","timestamp":"2026-03-01T09:00:12.000Z"})"
           "\n";
}

std::string toolResultLine(int n, std::size_t bytes) {
    return R"({"parentUuid":"a-)" + std::to_string(n) +
           R"(","isSidechain":false,"type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_)" +
           std::to_string(n) + R"(","type":"tool_result","content":")" + std::string(bytes, 'o') +
           R"(","is_error":false}]},"uuid":"t-)" + std::to_string(n) +
           R"("})"
           "\n";
}

// A transcript of about `size` bytes: turns of a prompt, an assistant answer
// and now and then a large tool result; an AI title about every MiB and a
// renamed custom title now and then.
std::string writeTranscript(const std::filesystem::path& path, std::uint64_t size, const char* lastStop) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::uint64_t written = 0, nextTitle = 0;
    int n = 0, titles = 0;
    auto put = [&](const std::string& line) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        written += line.size();
    };
    while (written < size) {
        ++n;
        put(userLine(n));
        put(assistantLine(n, 600 + (n % 7) * 300, R"("end_turn")"));
        if (n % 25 == 0) put(toolResultLine(n, 60000));
        if (written >= nextTitle) {
            ++titles;
            put(R"({"type":"ai-title","aiTitle":"Fix retry queue step )" + std::to_string(titles % 40) +
                R"(","sessionId":"7f9c2b1e-0000-4000-8000-000000000001"})"
                "\n");
            if (titles % 10 == 0)
                put(R"({"type":"custom-title","customTitle":"Retries )" + std::to_string(titles / 10) +
                    R"(","sessionId":"7f9c2b1e-0000-4000-8000-000000000001"})"
                    "\n");
            nextTitle += 1 << 20;
        }
    }
    put(userLine(n + 1));
    put(assistantLine(n + 1, 200, lastStop));
    return path.string();
}

struct Files {
    std::filesystem::path folder;
    std::string medium; // ~20 MiB
    std::string big;    // ~200 MiB
    std::string small;  // ~4 MiB, a turn still streaming at its end

    Files() {
        folder = std::filesystem::temp_directory_path() / ("tovira-bench-chat-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        medium = writeTranscript(folder / "medium.jsonl", 20ull << 20, R"("end_turn")");
        big = writeTranscript(folder / "big.jsonl", 200ull << 20, R"("end_turn")");
        small = writeTranscript(folder / "small.jsonl", 4ull << 20, "null");
    }
    ~Files() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Files& files() {
    static Files instance;
    return instance;
}

// Argument: the file's size in MiB (20 or 200); the peak must not follow it.
void BM_pastTitles(benchmark::State& state) {
    const std::string& path = state.range(0) == 200 ? files().big : files().medium;
    const auto size = std::filesystem::file_size(path);
    std::size_t titles = 0;
    std::size_t peak = 0;
    for (auto _ : state) {
        auto found = withPeakHeap(peak, [&] { return ChatHistory::pastTitles(path); });
        titles = found.size();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["chunk_MiB"] = static_cast<double>(ChatHistory::scanChunk) / (1 << 20);
    state.counters["titles"] = static_cast<double>(titles);
}
BENCHMARK(BM_pastTitles)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_readTitles200MiB(benchmark::State& state) {
    const std::string& path = files().big;
    std::size_t peak = 0;
    for (auto _ : state) {
        auto found = withPeakHeap(peak, [&] { return ChatHistory::readTitles(path); });
        benchmark::DoNotOptimize(found);
    }
    state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024;
}
BENCHMARK(BM_readTitles200MiB)->Unit(benchmark::kMicrosecond);

void BM_tailAndWorking4MiB(benchmark::State& state) {
    const std::string& path = files().small;
    bool working = false;
    for (auto _ : state) {
        auto end = ChatHistory::tail(path);
        working = end && ChatHistory::isWorking(end->lines, end->idleFor);
        benchmark::DoNotOptimize(working);
    }
    state.counters["working"] = working ? 1 : 0;
    state.counters["file_MiB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_tailAndWorking4MiB)->Unit(benchmark::kMicrosecond);

} // namespace
