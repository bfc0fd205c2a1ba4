// AXRead: one attribute as an element or as text; everything else is nothing.

#include "ax/AXRead.h"

#include "platform/sim/Desktop.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

namespace {

using platform::sim::node;

// One simulated application whose button holds a different kind of value under each attribute, so
// a test picks the kind of answer by the attribute name alone.
class AXReadTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        platform::sim::AppDescription app;
        app.bundleID = "com.example.notes";
        app.name = "Notes";
        // The description spells its last letter as a plain e followed by the combining accent
        // U+0301, and the help text holds a byte that is not valid UTF-8. Both are there to show
        // what reading does to text.
        app.windows.push_back(node("AXWindow")
                                  .id("window")
                                  .title("Notes")
                                  .child(node("AXButton")
                                             .id("button")
                                             .title("")
                                             .description("Cafe\u0301")
                                             .attr("AXHelp", std::string("bad \xC3( bytes"))
                                             .attr("AXValue", 3.0)
                                             .attr("AXTitleUIElement", platform::sim::ref("window"))
                                             .attr("AXURL", platform::sim::url("https://example.com/"))
                                             .attr("AXPlaceholderValue", platform::sim::NoValue{})));
        // The application has to be on the desktop before its button can be looked up by id.
        desktop->addApp(std::move(app));
        button = desktop->element("button");
    }

    platform::ax::Element button;
};

TEST_F(AXReadTest, ElementOnlyWhenTheValueIsAnElement) {
    EXPECT_EQ(AXRead::element(button, "AXTitleUIElement"), desktop->element("window"));
    EXPECT_EQ(AXRead::element(button, "AXValue"), std::nullopt);            // a number
    EXPECT_EQ(AXRead::element(button, "AXTitle"), std::nullopt);            // a text
    EXPECT_EQ(AXRead::element(button, "AXChildren"), std::nullopt);         // missing
    EXPECT_EQ(AXRead::element(button, "AXPlaceholderValue"), std::nullopt); // no value
}

TEST_F(AXReadTest, TextOnlyWhenTheValueIsText) {
    EXPECT_EQ(AXRead::string(button, "AXTitle"), "");                       // the empty text is a value
    // Two code points go in, e and U+0301, and the single U+00E9 comes out, so texts that look
    // alike also compare equal.
    EXPECT_EQ(AXRead::string(button, "AXDescription"), "Caf\u00e9");        // normalised where it enters
    // 0xC3 opens a two-byte sequence, but the bracket after it cannot continue one. Only 0xC3
    // becomes U+FFFD (EF BF BD), and the bracket stays.
    EXPECT_EQ(AXRead::string(button, "AXHelp"), "bad \xEF\xBF\xBD( bytes"); // broken bytes replaced
    EXPECT_EQ(AXRead::string(button, "AXTitleUIElement"), std::nullopt);    // an element
    EXPECT_EQ(AXRead::string(button, "AXValue"), std::nullopt);             // a number
    EXPECT_EQ(AXRead::string(button, "AXURL"), std::nullopt);               // an address is not text
    EXPECT_EQ(AXRead::string(button, "AXRoleDescription"), std::nullopt);
    EXPECT_EQ(AXRead::string(button, "AXPlaceholderValue"), std::nullopt);
}

// A failed read gives the same nullopt as a missing attribute, so a caller cannot tell the two
// apart.
TEST_F(AXReadTest, EveryErrorReadsAsNothing) {
    const platform::Pid pid = button.pid().value();
    desktop->setStalled(pid, true);
    EXPECT_EQ(AXRead::string(button, "AXTitle"), std::nullopt);
    desktop->setStalled(pid, false);
    // The failure is not remembered: once the process answers again, the same element reads as the
    // empty title, which differs from nullopt.
    EXPECT_EQ(AXRead::string(button, "AXTitle"), "");

    // The button goes with its window, while the handle in the fixture lives on and now names an
    // element that is gone.
    desktop->remove(desktop->find("window"));
    EXPECT_EQ(AXRead::string(button, "AXTitle"), std::nullopt);
    EXPECT_EQ(AXRead::element(button, "AXTitleUIElement"), std::nullopt);
    EXPECT_EQ(AXRead::string(platform::ax::Element{}, "AXTitle"), std::nullopt);
}

} // namespace
