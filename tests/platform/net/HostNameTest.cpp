/*
 * Checks the function that turns a host name into its ASCII DNS form, or gives nothing when the
 * text is not purely a host. One table lists names with their expected form, the other lists text
 * that must be refused, such as a host with a port, path or user part.
 */
#include "platform/net/HostName.h"

#include <gtest/gtest.h>

#include <string>

using platform::net::dnsHostName;

namespace {

TEST(HostName, AcceptsDnsNamesAndTheirIdnaForms) {
    struct Case {
        std::string host;
        std::string ascii;
    };
    const Case cases[] = {
        {"example.com", "example.com"},
        {"Example.COM", "Example.COM"}, // unchanged, case included
        {"www.my-site.co.uk", "www.my-site.co.uk"},
        {"localhost", "localhost"},
        {"192.168.1.1", "192.168.1.1"},
        {"xn--bcher-kva.de", "xn--bcher-kva.de"},
        {"bücher.de", "xn--bcher-kva.de"},
        {"Bücher.de", "xn--bcher-kva.de"},
        {"例え.jp", "xn--r8jz45g.jp"},
        {std::string(63, 'a') + ".com", std::string(63, 'a') + ".com"},
    };
    for (const auto& c : cases) {
        auto got = dnsHostName(c.host);
        ASSERT_TRUE(got) << c.host;
        EXPECT_EQ(*got, c.ascii) << c.host;
    }
}

TEST(HostName, RefusesAnythingThatIsNotJustAHost) {
    // 64 labels of 5 characters with their dot, plus "com", make 323, past the 253 that DNS
    // allows. Each label is short, so only the total length can be the reason for refusal.
    std::string longName;
    for (int i = 0; i < 64; ++i)
        longName += "abcd.";
    longName += "com"; // 323 characters
    // The NUL case gives its length of 12, since a plain literal would end at "exa".
    const std::string cases[] = {
        "",
        ".",
        "example.com/evil",
        "example.com?q=1",
        "example.com#frag",
        "user@example.com",
        "user:pw@example.com",
        "example.com:8443",
        "[::1]",
        "exa mple.com",
        "example.com\r\nHost: other",
        std::string("exa\0mple.com", 12),
        "under_score.com",
        "per%41cent.com",
        "a..b.com",
        ".example.com",
        "example.com.",
        "-lead.com",
        "trail-.com",
        std::string(64, 'a') + ".com",
        longName,
        "bad\xff\xfe.com",      // not UTF-8
        "ex\xc3\xa4mple/x.com", // non-ASCII with a path character
        "\xe2\x80\xae.com",     // a lone direction mark
    };
    for (const auto& host : cases)
        EXPECT_FALSE(dnsHostName(host)) << host;
}

} // namespace
