#pragma once
// An absolute URL (RFC 3986), parsed without touching the network.
//
// `Url::parse` accepts text with a scheme ("https://host/path", "file:///tmp",
// "vscode://anthropic.claude-code/open?session=…", "mailto:a@b"). Like the
// platform's own URL parsing, it repairs what can be repaired and refuses the
// rest:
//   - characters not allowed in the user, password, path, query or fragment
//     (spaces, non-ASCII letters, a "%" without two hex digits, ...) are
//     percent-encoded as UTF-8;
//   - a host with non-ASCII letters is converted to its ASCII (IDNA, "xn--")
//     form under the STD3 rules; a host whose letters map to anything but
//     letters, digits, hyphens and dots, a host with any other character not
//     allowed in a host, a bad IPv6 literal, or a port that is not a number
//     up to 65535 makes the text no URL.
// A text that needed no repair keeps its exact bytes as `absoluteString`.
//
// Components are given in their percent-encoded form, as written, except
// `path`, `pathComponents`, `lastPathComponent`, `user` and `password`, which
// are decoded. The host is never decoded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Url {
  public:
    static std::optional<Url> parse(std::string_view text);

    // The whole URL text (the input, repaired where needed).
    const std::string& absoluteString() const { return text_; }
    // The scheme, lowercased ("HTTPS://x" gives "https").
    std::string scheme() const;

    // The user and password of the authority, percent-decoded.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // The host in its percent-encoded (ASCII) form, without the brackets of an
    // IPv6 literal; nothing without an authority or with an empty host
    // ("file:///tmp" has none).
    std::optional<std::string> host() const;
    std::optional<int> port() const;

    // The path, percent-decoded ("" when there is none).
    std::string path() const;
    // The path as written.
    std::string_view encodedPath() const;
    // The decoded path split at "/": "/" first for an absolute path, empty
    // components and a trailing "/" left out ("/a//b/" gives "/", "a", "b").
    std::vector<std::string> pathComponents() const;
    // The last path component, or "" when there is none.
    std::string lastPathComponent() const;

    // The query and fragment as written (without "?" and "#"); nothing when the
    // URL has none, "" when it has an empty one.
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }

    // Percent-encoding of one query value: everything but the unreserved
    // characters and "!$'()*,;:@/?" is encoded (so "&", "=", "+" and "#" are).
    static std::string encodeQueryValue(std::string_view value);
    // Percent-encoding of one path segment: everything but the unreserved
    // characters and "!$&'()*+,;=:@" is encoded (so "/", "?" and "#" are).
    static std::string encodePathSegment(std::string_view segment);
    // Decodes "%XX" escapes; nothing when an escape is malformed or the
    // decoded bytes are not valid UTF-8. The result is in NFC.
    static std::optional<std::string> percentDecode(std::string_view text);
    // Decodes "%XX" escapes to the exact bytes they stand for (any bytes, not
    // normalised); nothing when an escape is malformed.
    static std::optional<std::string> percentDecodeBytes(std::string_view text);

  private:
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
        bool present = false;
    };
    Url() = default;
    std::string_view view(Span span) const { return std::string_view(text_).substr(span.begin, span.size); }

    std::string text_;
    Span scheme_, user_, password_, host_, path_, query_, fragment_;
    std::optional<int> port_;
};

} // namespace platform
