// The general pasteboard's plain text as another application left it.

#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"

#include <gtest/gtest.h>

namespace board = platform::pasteboard;

namespace {

TEST(PasteboardTest, TextReadsAsValidUtf8AndOtherwiseAsCopied) {
    const auto previous = board::backend();
    auto sim = std::make_shared<platform::sim::Pasteboard>();
    board::setBackend(sim);
    struct Case {
        std::string copied;
        std::string read;
    } cases[] = {
        {"caf\xc3\xa9 \xff\xfe!", "caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd!"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd"},
        // Valid text is left alone: decomposed, with its line breaks and spaces.
        {"cafe\xcc\x81\r\n  ", "cafe\xcc\x81\r\n  "},
    };
    for (const auto& c : cases) {
        sim->copyText(c.copied);
        EXPECT_EQ(board::Pasteboard::general().string(), c.read) << c.copied;
    }
    board::setBackend(previous);
}

} // namespace
