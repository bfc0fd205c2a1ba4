// Which pasteboard contents count as words to send, and which Return follows a taken paste.

#include <gtest/gtest.h>

#include "delivery/PasteRedirect.h"

namespace {

// Pins two decisions that need no desktop: which pasteboard string, given its types, is words to
// send, and whether a Return comes too soon after a paste.
TEST(PasteRulesTest, WordsAreUntrimmedTextThatIsNeitherConcealedNorFilesNorBlank) {
    const std::string text = "public.utf8-plain-text";
    // words is the exact string expected back, outer spaces included, or nothing if it must not be
    // sent.
    struct Case {
        std::optional<std::string> string;
        std::vector<std::string> types;
        std::optional<std::string> words;
    } cases[] = {
        {"  hello\n", {text}, "  hello\n"},
        {"secret", {text, "org.nspasteboard.ConcealedType"}, std::nullopt},
        {"a.png", {"public.file-url", text}, std::nullopt},
        {std::nullopt, {"public.tiff"}, std::nullopt},
        {" \t\r\n\u00a0", {text}, std::nullopt},
        {"", {}, std::nullopt},
        {"x", {}, "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasteRedirect::pasteWords(c.string, c.types), c.words) << c.string.value_or("<none>");
}

// The gap must be below 1 s: 0.999 is eaten, exactly 1 is not, and a negative gap also counts.
TEST(PasteRulesTest, AReturnIsEatenUnderASecondAfterThePaste) {
    EXPECT_FALSE(PasteRedirect::eatsReturn(std::nullopt, 100));
    EXPECT_TRUE(PasteRedirect::eatsReturn(100, 100));
    EXPECT_TRUE(PasteRedirect::eatsReturn(100, 100.999));
    EXPECT_FALSE(PasteRedirect::eatsReturn(100, 101));
    EXPECT_TRUE(PasteRedirect::eatsReturn(105, 100)); // a paste "later" than now
}

} // namespace
