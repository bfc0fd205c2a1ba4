#include "platform/text/Url.h"

#include <gtest/gtest.h>

using platform::Url;
using Strings = std::vector<std::string>;

TEST(Url, GivesItsParts) {
    struct Case {
        std::string text;
        std::string scheme;
        std::optional<std::string> user, password, host;
        std::optional<int> port;
        std::string path;
        Strings components;
        std::optional<std::string> query, fragment;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"https://example.com/a/b.html?q=1&r=two#top", "https", {}, {}, "example.com", {}, "/a/b.html",
         {"/", "a", "b.html"}, "q=1&r=two", "top"},
        {"HTTP://ann:s%3Acret@Example.COM:8080/", "http", "ann", "s:cret", "Example.COM", 8080, "/", {"/"}, {}, {}},
        {"http://[2001:db8::1]:443/x", "http", {}, {}, "2001:db8::1", 443, "/x", {"/", "x"}, {}, {}},
        {"http://[::1]", "http", {}, {}, "::1", {}, "", {}, {}, {}},
        {"https://example.com", "https", {}, {}, "example.com", {}, "", {}, {}, {}},
        {"https://example.com?", "https", {}, {}, "example.com", {}, "", {}, "", {}},
        {"https://example.com/a%20b/c%2Fd/", "https", {}, {}, "example.com", {}, "/a b/c/d/", {"/", "a b", "c/d"}, {},
         {}},
        {"https://kimi.example/chat//abc123/", "https", {}, {}, "kimi.example", {}, "/chat//abc123/",
         {"/", "chat", "abc123"}, {}, {}},
        {"file:///Users/ann/Notes/plan.md", "file", {}, {}, {}, {}, "/Users/ann/Notes/plan.md",
         {"/", "Users", "ann", "Notes", "plan.md"}, {}, {}},
        {"file://localhost/tmp/x", "file", {}, {}, "localhost", {}, "/tmp/x", {"/", "tmp", "x"}, {}, {}},
        {"vscode://anthropic.claude-code/open?session=6f1c2d3e-0000-4a5b-8c9d-112233445566", "vscode", {}, {},
         "anthropic.claude-code", {}, "/open", {"/", "open"}, "session=6f1c2d3e-0000-4a5b-8c9d-112233445566", {}},
        {"cursor://anthropic.claude-code/open?session=abc", "cursor", {}, {}, "anthropic.claude-code", {}, "/open",
         {"/", "open"}, "session=abc", {}},
        {"mailto:ann@example.com", "mailto", {}, {}, {}, {}, "ann@example.com", {"ann@example.com"}, {}, {}},
        {"about:blank", "about", {}, {}, {}, {}, "blank", {"blank"}, {}, {}},
        {"x-app:", "x-app", {}, {}, {}, {}, "", {}, {}, {}},
        {"https://h.example:/p", "https", {}, {}, "h.example", {}, "/p", {"/", "p"}, {}, {}},
        {"https://xn--bcher-kva.example/", "https", {}, {}, "xn--bcher-kva.example", {}, "/", {"/"}, {}, {}},
        {"https://%65xample.com/", "https", {}, {}, "%65xample.com", {}, "/", {"/"}, {}, {}},
        {"https://a.b/#frag?x", "https", {}, {}, "a.b", {}, "/", {"/"}, {}, "frag?x"},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text); // nothing needed repair
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->user(), c.user) << c.text;
        EXPECT_EQ(url->password(), c.password) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->pathComponents(), c.components) << c.text;
        EXPECT_EQ(url->lastPathComponent(), c.components.empty() ? "" : c.components.back()) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    }
}

TEST(Url, RepairsWhatItCanAndRefusesTheRest) {
    struct Case {
        std::string text;
        std::optional<std::string> absolute; // nothing: no URL
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"https://example.com/a b?q=x y#f g", "https://example.com/a%20b?q=x%20y#f%20g"},
        {"https://example.com/Straße", "https://example.com/Stra%C3%9Fe"},
        {"https://example.com/100%", "https://example.com/100%25"},
        {"https://example.com/%zz", "https://example.com/%25zz"},
        {"https://example.com/#a#b", "https://example.com/#a%23b"},
        {"https://bücher.example/x", "https://xn--bcher-kva.example/x"},
        {"https://a@b@example.com/", "https://a%40b@example.com/"},
        {"https://exa mple.com/favicon.ico", {}},
        {"https://exa<mple.com/", {}},
        {"https://example.com:99999/", {}},
        {"https://example.com:80a/", {}},
        {"https://example.com:000080/", "https://example.com:000080/"},
        {"https://example.com:99999999999999999999999/", {}},
        {"http://[::1/", {}},
        {"http://[nonsense]/", {}},
        {"http://[::1]x/", {}},
        {std::string("http://[::1\0]/", 14), {}},
        {"https://ex%zzample.com/", {}},
        {"example.com/path", {}},
        {"/relative/path", {}},
        {"1http://x", {}},
        {"", {}},
        {":", {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        if (!c.absolute) {
            EXPECT_FALSE(url) << c.text << " gave " << url->absoluteString();
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), *c.absolute) << c.text;
        // A repaired URL parses again to itself.
        auto again = Url::parse(url->absoluteString());
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *url);
    }
    EXPECT_EQ(Url::parse("https://example.com/Straße")->path(), "/Straße");
    EXPECT_EQ(Url::parse("https://bücher.example/")->host(), "xn--bcher-kva.example");
}

// Letters beyond ASCII that map to something a host may not hold (a space, a
// "/", "@", "?", "#" or ":") would make a host that reads back as another
// address; such a host is no host. Letters that map to letters and dots stay.
TEST(Url, HostsThatMapToCharactersNotAllowedInAHostAreRefused) {
    struct Case {
        std::string text;
        std::optional<std::string> absolute;
    };
    const std::vector<Case> cases = {
        {"https://a\u02DCb.example/", {}}, // small tilde: a space and a combining tilde
        {"https://\u02DC/", {}},
        {"https://evil.example\uFF0Fgood.example/", {}}, // fullwidth solidus: "/"
        {"https://user\uFF20evil.example/", {}},         // fullwidth commercial at: "@"
        {"https://evil.example\uFF1Fx.example/", {}},    // fullwidth question mark: "?"
        {"https://evil.example\uFF03x.example/", {}},    // fullwidth number sign: "#"
        {"https://evil.example\uFF1A8080/", {}},         // fullwidth colon: ":"
        {"https://\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com/", "https://example.com/"},
        {"https://b\u00FCcher\u3002example/", "https://xn--bcher-kva.example/"},
        {"https://B\u00DCCHER.example/", "https://xn--bcher-kva.example/"},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        if (!c.absolute) {
            EXPECT_FALSE(url) << c.text << " gave " << url->absoluteString();
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), *c.absolute) << c.text;
        auto again = Url::parse(url->absoluteString());
        ASSERT_TRUE(again) << c.text;
        EXPECT_EQ(again->host(), url->host()) << c.text;
    }
}

TEST(Url, PercentEncodingHelpers) {
    EXPECT_EQ(Url::encodeQueryValue("a b&c=d+e#f/g?h"), "a%20b%26c%3Dd%2Be%23f/g?h");
    EXPECT_EQ(Url::encodeQueryValue("Straße"), "Stra%C3%9Fe");
    EXPECT_EQ(Url::encodePathSegment("a/b?c#d e:f@g&h"), "a%2Fb%3Fc%23d%20e:f@g&h");
    EXPECT_EQ(Url::encodePathSegment("-._~"), "-._~");
    EXPECT_EQ(Url::percentDecode("a%20b%2F%C3%A9"), "a b/é");
    EXPECT_EQ(Url::percentDecode("e%CC%81"), "é"); // decoded text is in NFC
    EXPECT_EQ(Url::percentDecode("%zz"), std::nullopt);
    EXPECT_EQ(Url::percentDecode("%2"), std::nullopt);
    EXPECT_EQ(Url::percentDecode("%FF"), std::nullopt);

    // A value survives a round trip through a query.
    std::string value = "x&y=z ü";
    auto url = Url::parse("https://a.example/?v=" + Url::encodeQueryValue(value));
    ASSERT_TRUE(url);
    EXPECT_EQ(Url::percentDecode(url->query()->substr(2)), value);
}
