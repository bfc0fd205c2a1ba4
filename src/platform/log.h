#pragma once
// tileLog: the application's one log channel. Subsystem "app.tovira.tile",
// category "redirect", default level. Messages use the unified log's format
// strings, every value public:
//
//   tileLog.log("tab renamed: %{public}s → %{public}s", before, after);
//   tileLog.log("trusted=%{bool,public}d tap=%{bool,public}d", trusted, tapMade);
//
// Lines go to standard error and to syslog; tests install a capturing sink
// that keeps each rendered line verbatim.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

// One interpolated value. Integers keep their signedness; booleans stay
// booleans so that "%{bool,public}d" can render "true"/"false".
using LogValue = std::variant<std::string, std::int64_t, std::uint64_t, double, bool>;

// Renders a format string with its values. Supports %{public}s, %{public}d,
// %{public}ld, %{public}lld, %{public}llu, %{public}lu, %{public}u,
// %{public}f, %{public}.Nf, %{public}@ (a text), %{bool,public}d and "%%".
// A bool given to any integer conversion renders as "true"/"false".
// Missing values render as "<missing>".
std::string formatLog(std::string_view format, const std::vector<LogValue>& values);

class Logger {
  public:
    constexpr Logger(const char* subsystem, const char* category)
        : subsystem_(subsystem), category_(category) {}

    template <class... Args> void log(std::string_view format, const Args&... args) const {
        write(formatLog(format, std::vector<LogValue>{toValue(args)...}));
    }
    // Writes one already rendered line.
    void write(const std::string& line) const;

    const char* subsystem() const { return subsystem_; }
    const char* category() const { return category_; }

  private:
    template <class A> static LogValue toValue(const A& a) {
        if constexpr (std::is_same_v<A, bool>)
            return LogValue{a};
        else if constexpr (std::is_floating_point_v<A>)
            return LogValue{static_cast<double>(a)};
        else if constexpr (std::is_integral_v<A> && std::is_signed_v<A>)
            return LogValue{static_cast<std::int64_t>(a)};
        else if constexpr (std::is_integral_v<A>)
            return LogValue{static_cast<std::uint64_t>(a)};
        else if constexpr (std::is_enum_v<A>)
            return LogValue{static_cast<std::int64_t>(a)};
        else
            return LogValue{std::string(std::string_view(a))};
    }
    const char* subsystem_;
    const char* category_;
};

// Where log lines go. The default sink writes to standard error and syslog.
using LogSink = std::function<void(const std::string& line)>;
// Replaces the sink (an empty function restores the default). Thread-safe.
void setLogSink(LogSink sink);
// The sink set now (empty for the default), so that a borrower can put it back.
LogSink logSink();

// A test helper: captures every line written while it lives.
class CapturedLog {
  public:
    CapturedLog();
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    std::vector<std::string> lines() const;
    bool contains(std::string_view line) const;
    void clear();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace platform

inline constexpr platform::Logger tileLog{"app.tovira.tile", "redirect"};
