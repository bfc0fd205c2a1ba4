/*
 * Splits a URL into components and rebuilds it in repaired form, and offers the matching
 * percent-encoding and decoding helpers. `Url::parse` walks the input from left to right, appends
 * each checked or repaired piece to `text_` and records where it landed as a `Span`. The accessors
 * cut their results out of `text_` through those spans, so a span must be taken from the output's
 * size, not from input offsets, which shift once something is escaped. Spans are offsets rather
 * than pointers, so they stay right when a `Url` is copied or moved.
 */
#include "platform/text/Url.h"

#include "platform/text/Text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unicode/uidna.h>

#include <cstring>

namespace platform {

namespace {

// Tests plain ASCII ranges, so the result doesn't depend on the C locale and bytes of multi-byte
// UTF-8 characters fail.
bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Needs a character that passed `isHex`; anything else gives a meaningless number. 'C' gives 12.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}
bool isUnreserved(char c) {
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    // `strchr` also finds the terminating NUL of its list, so a NUL byte has to be ruled out
    // separately.
    return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0';
}

// What a component allows besides unreserved characters and "%XX" escapes.
enum class Part { userinfo, path, query, fragment };
// "%" is refused for every part, since `appendRepaired` deals with escapes before it asks here.
bool allowed(char c, Part part) {
    if (isUnreserved(c) || isSubDelim(c)) return true;
    switch (part) {
    case Part::userinfo:
        return c == ':';
    case Part::path:
        return c == ':' || c == '@' || c == '/';
    case Part::query:
    case Part::fragment:
        return c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

// Takes an unsigned byte because a negative `char` would index outside the digit table. Byte 0xC3
// becomes "%C3".
void appendEscaped(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
}

// Appends a component, percent-encoding what it may not hold as it is.
void appendRepaired(std::string& out, std::string_view in, Part part) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // A well-formed escape is copied whole, keeping its letter case, so text that is
            // already encoded isn't encoded twice. "%20" stays, while "100%" becomes "100%25".
            if (i + 2 < in.size() && isHex(in[i + 1]) && isHex(in[i + 2])) {
                out.append(in.substr(i, 3));
                i += 2;
            } else {
                out.append("%25");
            }
        } else if (allowed(c, part)) {
            out.push_back(c);
        } else {
            // Works byte by byte, so a multi-byte character turns into one escape per byte: "é"
            // (C3 A9) becomes "%C3%A9".
            appendEscaped(out, static_cast<unsigned char>(c));
        }
    }
}

// Unlike `appendRepaired`, this takes the input as raw text. Neither caller's `keep` accepts "%",
// so "%20" comes out as "%2520".
std::string encode(std::string_view in, bool (*keep)(char)) {
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        if (keep(c))
            out.push_back(c);
        else
            appendEscaped(out, static_cast<unsigned char>(c));
    }
    return out;
}

// Checks a registered host name: unreserved characters, sub-delimiters and
// "%XX" escapes; non-ASCII letters are allowed here and converted by IDNA.
bool isRegName(std::string_view host, bool& nonAscii) {
    nonAscii = false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        char c = host[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
        } else if (c == '%') {
            if (i + 2 >= host.size() || !isHex(host[i + 1]) || !isHex(host[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c)) {
            return false;
        }
    }
    return true;
}

// The ASCII (IDNA) form of a host name with non-ASCII letters, or nothing.
// The STD3 rules refuse letters that map to anything but letters, digits and
// hyphens (U+02DC gives a space, U+FF0F a "/"), and the result is checked
// again for anything but letters, digits, hyphens and dots, so that a
// converted host reads back as the same host.
std::optional<std::string> idnaToAscii(std::string_view host) {
    // Opened once, on first use, and kept for the life of the process. If opening fails, the null
    // is kept too and every non-ASCII host is refused from then on.
    static UIDNA* idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* made = uidna_openUTS46(UIDNA_USE_STD3_RULES | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ,
                                      &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    if (!idna || host.size() > 1024) return std::nullopt;
    std::string valid = text::validUtf8(host);
    // A difference means the host held ill-formed UTF-8; it is refused rather than converted with
    // U+FFFD in it.
    if (valid != host) return std::nullopt;
    char buffer[2048];
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    int32_t length = uidna_nameToASCII_UTF8(idna, valid.data(), static_cast<int32_t>(valid.size()), buffer,
                                            static_cast<int32_t>(sizeof buffer), &info, &status);
    // ICU reports names that break the IDNA rules in `info.errors` while `status` still shows
    // success, so both must be checked.
    if (U_FAILURE(status) || info.errors != 0 || length <= 0 || length > static_cast<int32_t>(sizeof buffer))
        return std::nullopt;
    std::string ascii(buffer, static_cast<std::size_t>(length));
    // Narrower than `isRegName`: a non-ASCII host that also holds an escape, "_" or a
    // sub-delimiter is refused, though an all-ASCII host may hold them.
    for (char c : ascii)
        if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '.') return std::nullopt;
    return ascii;
}

// Takes the text between the brackets, without them.
bool isIpLiteral(std::string_view inside) {
    if (inside.empty()) return false;
    if (inside[0] == 'v' ||
        inside[0] == 'V') { // IPvFuture: "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
        std::size_t dot = inside.find('.');
        // `dot < 2` demands at least one hex digit between the "v" and the dot, and the last test
        // at least one character after it. "v1.x" is the shortest form that passes.
        if (dot == std::string_view::npos || dot < 2 || dot + 1 >= inside.size()) return false;
        for (std::size_t i = 1; i < dot; ++i)
            if (!isHex(inside[i])) return false;
        for (std::size_t i = dot + 1; i < inside.size(); ++i)
            if (!isUnreserved(inside[i]) && !isSubDelim(inside[i]) && inside[i] != ':') return false;
        return true;
    }
    // The address is handed over as a C string: a NUL byte would end it early
    // and let whatever follows through unchecked.
    if (inside.size() >= INET6_ADDRSTRLEN || inside.find('\0') != std::string_view::npos) return false;
    char buffer[INET6_ADDRSTRLEN];
    std::memcpy(buffer, inside.data(), inside.size());
    buffer[inside.size()] = '\0';
    in6_addr address{};
    return inet_pton(AF_INET6, buffer, &address) == 1;
}

} // namespace

std::optional<Url> Url::parse(std::string_view in) {
    // Scheme: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
    std::size_t colon = in.find(':');
    // `in[0]` is read only once a colon has been found, so the input can't be empty there.
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(in[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = in[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }

    Url url;
    std::string& out = url.text_;
    out.reserve(in.size() + 8);
    out.append(in.substr(0, colon + 1));
    url.scheme_ = {0, colon, true};

    std::string_view rest = in.substr(colon + 1);
    std::size_t hierEnd = rest.find_first_of("?#");
    std::string_view hier = rest.substr(0, hierEnd);
    std::string_view afterHier =
        hierEnd == std::string_view::npos ? std::string_view() : rest.substr(hierEnd);

    std::string_view pathPart = hier;
    // Without "//" there is no authority, and user, host and port stay absent: "mailto:a@b" has
    // only the path "a@b".
    if (hier.substr(0, 2) == "//") {
        std::string_view afterSlashes = hier.substr(2);
        std::size_t authorityEnd = afterSlashes.find('/');
        std::string_view authority = afterSlashes.substr(0, authorityEnd);
        pathPart =
            authorityEnd == std::string_view::npos ? std::string_view() : afterSlashes.substr(authorityEnd);
        out.append("//");

        std::string_view hostPort = authority;
        // The last "@" ends the userinfo; earlier ones belong to it and get escaped. "a@b@host"
        // gives the user "a%40b" and the host "host".
        std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            hostPort = authority.substr(at + 1);
            // The first colon divides user from password, so "u:p:q" gives the password "p:q".
            // With "u:@h" the password is present but empty; with "u@h" it is absent.
            std::size_t split = userinfo.find(':');
            std::string_view user = userinfo.substr(0, split);
            std::size_t begin = out.size();
            appendRepaired(out, user, Part::userinfo);
            url.user_ = {begin, out.size() - begin, true};
            if (split != std::string_view::npos) {
                out.push_back(':');
                begin = out.size();
                appendRepaired(out, userinfo.substr(split + 1), Part::userinfo);
                url.password_ = {begin, out.size() - begin, true};
            }
            out.push_back('@');
        }

        std::string_view host = hostPort;
        std::string_view port;
        bool hasPort = false;
        // Brackets come first because an IPv6 address is full of colons, which the port search in
        // the other branch would cut at.
        if (!hostPort.empty() && hostPort[0] == '[') {
            std::size_t close = hostPort.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            if (!isIpLiteral(hostPort.substr(1, close - 1))) return std::nullopt;
            std::string_view tail = hostPort.substr(close + 1);
            if (!tail.empty()) {
                if (tail[0] != ':') return std::nullopt;
                port = tail.substr(1);
                hasPort = true;
            }
            out.push_back('[');
            // The span leaves out the brackets: for "[::1]:80", `close` is 4 and the host size 3.
            url.host_ = {out.size(), close - 1, true};
            out.append(hostPort.substr(1, close - 1));
            out.push_back(']');
        } else {
            // Only the last colon can start a port. Another one before it stays in `host`, where
            // `isRegName` refuses it, so "a:b:80" is no URL.
            std::size_t portColon = hostPort.rfind(':');
            if (portColon != std::string_view::npos) {
                host = hostPort.substr(0, portColon);
                port = hostPort.substr(portColon + 1);
                hasPort = true;
            }
            bool nonAscii = false;
            if (!isRegName(host, nonAscii)) return std::nullopt;
            // Declared outside the block below because `host` may point into it until it is
            // appended.
            std::string converted;
            if (nonAscii) {
                auto ascii = idnaToAscii(host);
                if (!ascii) return std::nullopt;
                converted = std::move(*ascii);
                host = converted;
            }
            url.host_ = {out.size(), host.size(), true};
            out.append(host);
        }
        if (hasPort) {
            int value = 0;
            for (char c : port) {
                if (!isDigit(c)) return std::nullopt;
                value = value * 10 + (c - '0');
                if (value > 65535) return std::nullopt; // also keeps long digit runs from overflowing
            }
            // The digits are kept as written while `port_` holds the number, so ":0080" stays in
            // the text and gives 80. A bare "host:" keeps its colon but has no port.
            out.push_back(':');
            out.append(port);
            if (!port.empty()) url.port_ = value;
        }
    }

    std::size_t pathBegin = out.size();
    appendRepaired(out, pathPart, Part::path);
    // The path span is always present, if only with size 0.
    url.path_ = {pathBegin, out.size() - pathBegin, true};

    if (!afterHier.empty() && afterHier[0] == '?') {
        std::size_t hash = afterHier.find('#');
        // For "?q=1#top", `hash` is 4 and the query is the 3 bytes "q=1". A further "?" stays part
        // of the query.
        std::string_view query =
            afterHier.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1);
        out.push_back('?');
        std::size_t begin = out.size();
        appendRepaired(out, query, Part::query);
        url.query_ = {begin, out.size() - begin, true};
        afterHier = hash == std::string_view::npos ? std::string_view() : afterHier.substr(hash);
    }
    if (!afterHier.empty() && afterHier[0] == '#') {
        out.push_back('#');
        std::size_t begin = out.size();
        // Only the first "#" is a separator; a later one is escaped, so "#a#b" gives the fragment
        // "a%23b".
        appendRepaired(out, afterHier.substr(1), Part::fragment);
        url.fragment_ = {begin, out.size() - begin, true};
    }
    return url;
}

// Lowercases a copy. `text_` keeps the case as written, and so does `operator==`, which compares
// it.
std::string Url::scheme() const {
    std::string s(view(scheme_));
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::optional<std::string> Url::user() const {
    if (!user_.present) return std::nullopt;
    auto decoded = percentDecode(view(user_));
    // Parsing left only well-formed escapes, so decoding fails just when the bytes aren't UTF-8.
    // The encoded form is then returned: "%FF" stays "%FF".
    return decoded ? decoded : std::optional<std::string>(std::string(view(user_)));
}

std::optional<std::string> Url::password() const {
    if (!password_.present) return std::nullopt;
    auto decoded = percentDecode(view(password_));
    return decoded ? decoded : std::optional<std::string>(std::string(view(password_)));
}

std::optional<std::string> Url::host() const {
    // An authority with an empty host still sets the span, so the size is tested as well.
    if (!host_.present || host_.size == 0) return std::nullopt;
    return std::string(view(host_));
}

std::optional<int> Url::port() const {
    return port_;
}

std::string_view Url::encodedPath() const {
    // The view points into `text_` and must not outlive this object.
    return view(path_);
}

std::string Url::path() const {
    // Decodes the path as a whole, so one undecodable escape leaves all of it encoded, whereas
    // `pathComponents` falls back piece by piece.
    auto decoded = percentDecode(view(path_));
    return decoded ? *decoded : std::string(view(path_));
}

std::vector<std::string> Url::pathComponents() const {
    std::vector<std::string> out;
    std::string_view p = view(path_);
    if (p.empty()) return out;
    if (p[0] == '/') out.emplace_back("/");
    // Splits before decoding, so an escaped slash doesn't divide a component: "/a%2Fb" gives "/"
    // and "a/b".
    for (std::string_view piece : text::split(p, "/", true)) {
        auto decoded = percentDecode(piece);
        out.push_back(decoded ? *decoded : std::string(piece));
    }
    return out;
}

std::string Url::lastPathComponent() const {
    std::vector<std::string> components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::optional<std::string> Url::query() const {
    if (!query_.present) return std::nullopt;
    // Left encoded so that a caller can still tell a separating "&" from a "%26" inside a value.
    return std::string(view(query_));
}

std::optional<std::string> Url::fragment() const {
    if (!fragment_.present) return std::nullopt;
    return std::string(view(fragment_));
}

// Meant for a single value, not a whole query: "a&b=c d" becomes "a%26b%3Dc%20d".
std::string Url::encodeQueryValue(std::string_view value) {
    return encode(value,
                  [](char c) { return isUnreserved(c) || (c != '\0' && std::strchr("!$'()*,;:@/?", c)); });
}

// Meant for one segment at a time, since slashes are escaped: "a/b c" becomes "a%2Fb%20c".
std::string Url::encodePathSegment(std::string_view segment) {
    return encode(segment, [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@'; });
}

std::optional<std::string> Url::percentDecodeBytes(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // One malformed escape discards the whole result, including what was already decoded. A
        // "+" is copied as it is, not turned into a space.
        if (i + 2 >= in.size() || !isHex(in[i + 1]) || !isHex(in[i + 2])) return std::nullopt;
        out.push_back(static_cast<char>(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2])));
        i += 2;
    }
    return out;
}

std::optional<std::string> Url::percentDecode(std::string_view in) {
    auto out = percentDecodeBytes(in);
    // Validity has to be tested before `nfc`, which would replace ill-formed bytes with U+FFFD and
    // hide the failure. Normalising can change the bytes: "e%CC%81" comes back as the single
    // scalar U+00E9.
    if (!out || !text::isValidUtf8(*out)) return std::nullopt;
    return text::nfc(*out);
}

} // namespace platform
