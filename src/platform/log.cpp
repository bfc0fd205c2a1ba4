/*
 * Renders a format string and typed values into one line and hands it to a sink. Logger::log wraps
 * its arguments as LogValue, formatLog builds the text, and Logger::write passes it to the
 * installed sink or, when none is set, to standard error and syslog. The sink is global state
 * behind a mutex, and CapturedLog works by replacing it for as long as it lives. Inserted values
 * are escaped, while the literal text of the format is copied as it is.
 */
#include "platform/log.h"

#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <syslog.h>

#include <fmt/format.h>

namespace platform {
namespace {

// Guards currentSink, and is held only while the sink is copied or replaced, not while it runs.
std::mutex sinkMutex;
LogSink currentSink;

void defaultSink(const std::string& line) {
    static std::once_flag opened;
    // Runs once even when several threads log first. syslog may keep the pointer to the name, so
    // it has to be a string that outlives the call, as a literal does.
    std::call_once(opened, [] { openlog("ToviraTile", LOG_PID, LOG_USER); });
    std::fprintf(stderr, "%s\n", line.c_str());
    // The line is passed as an argument, not as the format, so a percent sign in it prints as
    // itself.
    syslog(LOG_NOTICE, "%s", line.c_str());
}

// Doubles lose their fraction toward zero, 2.9 giving "2" and -2.9 giving "-2". The final get
// cannot throw, since the string is the one alternative left.
std::string renderInteger(const LogValue& v) {
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    if (auto d = std::get_if<double>(&v)) return std::to_string(static_cast<long long>(*d));
    return std::get<std::string>(v);
}

// Booleans and strings ignore the precision; integers take it, so 3 with precision 1 gives "3.0".
std::string renderDouble(const LogValue& v, int precision) {
    double d = 0;
    if (auto b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto i = std::get_if<std::int64_t>(&v))
        d = static_cast<double>(*i);
    else if (auto u = std::get_if<std::uint64_t>(&v))
        d = static_cast<double>(*u);
    else if (auto x = std::get_if<double>(&v))
        d = *x;
    else
        return std::get<std::string>(v);
    return fmt::format("{:.{}f}", d, precision);
}

// Appends a rendered value so that it can neither end the line nor reach a
// terminal as a control sequence: control characters (C0, DEL, C1) are written
// as escapes ("\n", "\u{1B}") and bytes that are not UTF-8 as U+FFFD. Values
// are often texts other applications and web pages chose (window titles).
void appendEscaped(std::string& out, std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < value.size();) {
        const auto scalar = text::utf8::decode(value, i);
        const char32_t c = scalar.scalar;
        if (!scalar.valid) {
            out += "\xEF\xBF\xBD";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            out += "\\u{";
            // Two digits are enough, because the characters that get here are at most 0x9F.
            out += hex[c >> 4];
            out += hex[c & 0xF];
            out += '}';
        } else {
            out.append(value.substr(i, scalar.length));
        }
        // The loop ends only if decode reports a length of at least 1, for invalid bytes too.
        i += scalar.length;
    }
}

// Doubles are taken out before renderInteger could truncate them: 1.5 gives "1.500000".
std::string renderText(const LogValue& v) {
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto d = std::get_if<double>(&v)) return renderDouble(*d, 6);
    return renderInteger(v);
}

} // namespace

std::string formatLog(std::string_view format, const std::vector<LogValue>& values) {
    std::string out;
    out.reserve(format.size() + 16 * values.size());
    // Index of the first unused value. Only a recognised conversion moves it on, and values left
    // over at the end are ignored.
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        bool isBool = false;
        if (j < format.size() && format[j] == '{') {
            auto close = format.find('}', j);
            if (close == std::string_view::npos) {
                // An unclosed brace ends the parsing, and the rest of the format is copied
                // verbatim.
                out.append(format.substr(i));
                break;
            }
            std::string_view flags = format.substr(j + 1, close - j - 1);
            isBool = flags.find("bool") != std::string_view::npos;
            j = close + 1;
        }
        // Optional precision (".1"), length modifiers, then the conversion.
        int precision = -1;
        // A dot without digits means precision 0; "%.2f" with 2.5 gives "2.50".
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9')
                precision = precision * 10 + (format[j++] - '0');
        }
        // Length modifiers are skipped, as each LogValue already carries its own type.
        while (j < format.size() &&
               (format[j] == 'l' || format[j] == 'h' || format[j] == 'z' || format[j] == 'q'))
            ++j;
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        char conv = format[j];
        // An unknown conversion is copied as written and uses up no value. Field widths end here
        // as well: for "%5d" the 5 is taken as the conversion, "%5" is copied, "d" follows as
        // plain text, and the value goes to the next conversion.
        if (std::string_view("sdiufxX@").find(conv) == std::string_view::npos) {
            out.append(format.substr(i, j - i + 1));
            i = j + 1;
            continue;
        }
        if (next >= values.size()) {
            out += "<missing>";
        } else {
            const LogValue& v = values[next++];
            std::string rendered;
            // The bool flag outranks the conversion letter. A string counts as true when it is not
            // empty, so the text "false" renders as "true"; numbers are true when not zero.
            if (isBool) {
                bool truth = std::visit(
                    [](const auto& x) -> bool {
                        using X = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<X, std::string>)
                            return !x.empty();
                        else
                            return x != X{};
                    },
                    v);
                rendered = truth ? "true" : "false";
            } else if (conv == 'f') {
                rendered = renderDouble(v, precision < 0 ? 6 : precision);
            } else if (conv == 's' || conv == '@') {
                rendered = renderText(v);
            } else if (conv == 'x' || conv == 'X') {
                // Signed values keep their sign instead of showing two's complement: -255 gives
                // "-ff". Other types fall back to renderInteger, and X uppercases whatever came
                // out, so a boolean becomes "TRUE".
                std::string hex;
                if (auto u = std::get_if<std::uint64_t>(&v))
                    hex = fmt::format("{:x}", *u);
                else if (auto n = std::get_if<std::int64_t>(&v))
                    hex = fmt::format("{:x}", *n);
                else
                    hex = renderInteger(v);
                if (conv == 'X') std::transform(hex.begin(), hex.end(), hex.begin(), ::toupper);
                rendered = std::move(hex);
            } else {
                rendered = renderInteger(v);
            }
            appendEscaped(out, rendered);
        }
        i = j + 1;
    }
    return out;
}

void Logger::write(const std::string& line) const {
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex);
        // Calling a copy outside the lock lets a sink log or replace the sink without deadlocking.
        // A sink that another thread has just replaced may therefore still receive a line.
        sink = currentSink;
    }
    if (sink)
        sink(line);
    else
        defaultSink(line);
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex);
    currentSink = std::move(sink);
}

LogSink logSink() {
    std::lock_guard lock(sinkMutex);
    return currentSink;
}

struct CapturedLog::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

CapturedLog::CapturedLog() : state_(std::make_shared<State>()) {
    // The sink holds a weak pointer, so a copy of it that outlives this object drops its lines
    // instead of touching freed state.
    std::weak_ptr<State> weak = state_;
    setLogSink([weak](const std::string& line) {
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->lines.push_back(line);
        }
    });
}

CapturedLog::~CapturedLog() {
    // Restores the default sink, not the one that was set before. Whoever needs the earlier sink
    // back must save it with logSink first and set it again afterwards.
    setLogSink({});
}

std::vector<std::string> CapturedLog::lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

bool CapturedLog::contains(std::string_view line) const {
    std::lock_guard lock(state_->mutex);
    // Matches a whole line exactly, not a part of one.
    return std::find(state_->lines.begin(), state_->lines.end(), line) != state_->lines.end();
}

void CapturedLog::clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

} // namespace platform
