/*
 * Turns byte offsets into line-and-column words, and finds where a JSON text stops being readable.
 * For JSON, nlohmann's SAX parser runs over the text with a handler that accepts each value and
 * records only the error position. That position is a count of bytes read, so `jsonErrorPlace`
 * steps back one byte before `linePlace` counts.
 */
#include "platform/text/TextPosition.h"

#include <nlohmann/json.hpp>

namespace platform::text {

std::string linePlace(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

namespace {

// Reads a JSON text without keeping anything, noting where it stopped.
struct StopFinder final : nlohmann::json_sax<nlohmann::json> {
    std::optional<std::size_t> stoppedAt;

    // Returning true tells the parser to go on; the values themselves are dropped.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        stoppedAt = position;
        return false;
    }
};

} // namespace

std::optional<std::string> jsonFaultPlace(std::string_view text) {
    StopFinder finder;
    // The second test guards the dereference below: a position exists only if `parse_error` ran.
    if (nlohmann::json::sax_parse(text.begin(), text.end(), &finder) || !finder.stoppedAt)
        return std::nullopt;
    return jsonErrorPlace(text, *finder.stoppedAt);
}

} // namespace platform::text
