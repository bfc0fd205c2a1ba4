// Addresses and host names from outside.

#include "fuzz/Targets.h"

#include "chat/Kimi.h"
#include "places/SavedPlace.h"
#include "platform/net/HostName.h"
#include "platform/text/Text.h"
#include "platform/text/Url.h"

namespace fuzz {

using platform::Url;
namespace text = platform::text;

namespace {

// Spelled out as ranges so that the locale has no say, as it would with `isalnum`. An underscore,
// for example, does not pass.
bool isHostByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

void url(Bytes data) {
    const std::string_view input = asText(data);
    if (auto parsed = Url::parse(input)) {
        const std::string& whole = parsed->absoluteString();
        // A repaired address needs no further repair.
        auto again = Url::parse(whole);
        // Parsing may repair its input, so the comparison is with the repaired text, not with the
        // bytes given.
        require(again && again->absoluteString() == whole, "url", "a parsed address parses to itself");
        require(!parsed->scheme().empty(), "url", "an address has a scheme");
        if (auto port = parsed->port())
            require(*port >= 0 && *port <= 65535, "url", "a port is at most 65535");
        // The bytes are taken as unsigned, so those from 0x80 up compare as large numbers, not
        // negative ones.
        if (auto host = parsed->host())
            for (unsigned char c : *host)
                require(c > 0x20 && c < 0x7f, "url", "a host is printable ASCII");
        // These results are not looked at; the calls only have to cope with any address that
        // parsed.
        parsed->pathComponents();
        parsed->lastPathComponent();
        parsed->query();
        parsed->fragment();
        if (auto saved = SavedPlace::address(*parsed)) {
            auto kept = Url::parse(*saved);
            require(kept && !kept->user() && !kept->password(), "url",
                    "a saved address keeps no user name or password");
        }
        Kimi::chatID(*parsed);
    }
    // Tries the raw input as a bare host name, whether or not it parsed as an address.
    if (auto host = platform::net::dnsHostName(input)) {
        require(!host->empty() && host->size() <= 253, "url", "a host name is 1 to 253 characters");
        bool ascii = true;
        for (char c : *host)
            ascii = ascii && isHostByte(c);
        require(ascii, "url", "a host name is letters, digits, hyphens and dots");
        require(platform::net::dnsHostName(*host) == host, "url", "a host name stays itself");
    }
    if (text::isValidUtf8(input)) {
        // Encoding composes the text as well: "e" followed by U+0301 comes back as the single
        // U+00E9. The decoded text is therefore compared with the NFC form.
        const std::string normal = text::nfc(input);
        require(Url::percentDecode(Url::encodeQueryValue(input)) == normal, "url",
                "an encoded query value decodes to the text");
        require(Url::percentDecode(Url::encodePathSegment(input)) == normal, "url",
                "an encoded path segment decodes to the text");
    }
    // Takes any bytes, including broken escapes such as a lone "%4".
    Url::percentDecode(input);
}

} // namespace fuzz
