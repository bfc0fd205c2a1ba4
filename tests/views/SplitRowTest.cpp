// The split footer row: geometry of its halves at a stretched width, hover redraws, the click that
// closes the menu and runs its action later, and the accessibility label.
#include "views/SplitRow.h"

#include "platform/ui/Menu.h"
#include "platform/ui/TextMeasure.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

using platform::gfx::Point;
using platform::gfx::Rect;
using platform::ui::Event;
using Half = SplitRow::Half;

namespace {

const platform::ui::FixedTextMeasurer fixed; // 7 points a character at the menu font's 14

// Sets nothing but the location, so the rest of the event keeps its default values. The row starts
// at the origin here, so window and row coordinates are treated as the same.
Event at(double x, double y) {
    Event e;
    e.locationInWindow = {x, y};
    return e;
}

class SplitRowTest : public VirtualLoopTest {
  protected:
    // Both actions append their own word, so the contents give which action ran, in what order and
    // how many times.
    std::vector<std::string> ran;
    SplitRow row{"Rate Tovira", "Quit", [this] { ran.push_back("rate"); }, [this] { ran.push_back("quit"); },
                 fixed};
};

} // namespace

TEST_F(SplitRowTest, HalvesAtAWidthAboveTheNaturalOne) {
    // At 7 points a character "Rate Tovira" takes 11 * 7 = 77 and "Quit" 4 * 7 = 28. The other 52
    // points do not depend on the titles.
    EXPECT_EQ(row.naturalWidth(), 77 + 28 + 52);
    EXPECT_EQ(row.fittingSize(), platform::gfx::Size(157, 22));
    row.setWidth(300);
    const Rect right = row.rect(Half::right);
    // The right half keeps its size and moves with the right edge: it spans 250 to 294, the
    // 28-point title with 8 points on either side.
    EXPECT_EQ(right, Rect(300 - 28 - 22, 0, 28 + 16, 22));
    EXPECT_EQ(right.maxX(), 294) << "6 points from the right edge";
    // The left half takes up the stretch: from 5 to 248, which leaves a 2-point gap before the
    // right half at 250.
    EXPECT_EQ(row.rect(Half::left), Rect(5, 0, right.minX() - 2 - 5, 22));
    struct Probe {
        double x;
        std::optional<Half> half;
    };
    // Left edges belong to a half and the far right edge does not: 5 and 250 hit, 294 misses.
    const Probe probes[] = {
        {0, std::nullopt},
        {4.9, std::nullopt},
        {5, Half::left},
        {200, Half::left},
        {right.minX() - 2, Half::left},
        {right.minX() - 0.5, Half::left}, // the gap counts as left
        {right.minX(), Half::right},
        {293.9, Half::right},
        {294, std::nullopt},
        {299, std::nullopt},
    };
    for (const auto& p : probes)
        EXPECT_EQ(row.half({p.x, 11}), p.half) << p.x;
    EXPECT_EQ(row.half({200, 40}), Half::left) << "the left half ignores y";
    EXPECT_EQ(row.half({270, 40}), std::nullopt);
    EXPECT_EQ(row.accessibilityLabel(), "Rate Tovira, Quit");
}

TEST_F(SplitRowTest, HoverRedrawsOnlyWhenTheHalfChanges) {
    row.setWidth(200);
    // The count is taken after setWidth, so a redraw caused by the resize does not enter the
    // differences below.
    const int before = row.redraws();
    row.mouseEntered(at(20, 10));
    row.mouseMoved(at(40, 10));
    row.mouseMoved(at(60, 10));
    EXPECT_EQ(row.redraws(), before + 1);
    EXPECT_EQ(row.hovered(), Half::left);
    row.mouseMoved(at(row.rect(Half::right).midX(), 10));
    EXPECT_EQ(row.redraws(), before + 2);
    row.mouseExited(at(400, 10));
    EXPECT_EQ(row.lit(), std::nullopt);
    row.mouseMoved(at(row.rect(Half::right).midX(), 10));
    EXPECT_EQ(row.lit(), Half::right);
    // Drawn: the lit half's rounded fill under its title.
    const auto node = row.draw({200, 22});
    ASSERT_NE(node.find("rightLit"), nullptr);
    EXPECT_EQ(node.find("leftLit"), nullptr);
    // The title starts at 158, 8 points inside the right half, which begins at 200 - 28 - 22 =
    // 150.
    EXPECT_EQ(node.find("right")->frame.minX(), 200 - 14 - 28);
    EXPECT_EQ(node.find("left")->frame.minX(), 14);
}

TEST_F(SplitRowTest, ClickRunsTheActionOnALaterTurn) {
    row.setWidth(300);
    row.mouseUp(at(3, 10));
    row.mouseUp(at(297, 10));
    loop().drain();
    EXPECT_TRUE(ran.empty()) << "outside both halves nothing runs";
    // x is 249, inside the gap, so this click has to run the left action.
    row.mouseUp(at(row.rect(Half::right).minX() - 1, 10));
    EXPECT_TRUE(ran.empty()) << "not before mouseUp has returned";
    loop().drain();
    EXPECT_EQ(ran, std::vector<std::string>{"rate"});
    row.mouseUp(at(290, 10));
    loop().drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"rate", "quit"}));
}

TEST_F(SplitRowTest, ClickClosesTheOpenMenuBeforeTheActionRuns) {
    auto menu = platform::ui::Menu::make();
    auto item = platform::ui::MenuItem::make("");
    // The action reads the menu's state at the moment it runs, which is what tells closing first
    // from closing later.
    auto shared = std::make_shared<SplitRow>(
        "Rate Tovira", "Quit", [&] { ran.push_back(menu->isOpen() ? "open" : "closed"); }, [] {}, fixed);
    item->setView(shared);
    shared->setItem(item);
    menu->addItem(item);
    // Posted before popUp because popUp does not return until the menu is closed. The task runs
    // while the menu is up and its click is what ends the call.
    loop().post([&] {
        EXPECT_TRUE(menu->isOpen());
        shared->mouseUp(at(20, 10));
    });
    EXPECT_FALSE(menu->popUp(nullptr, {100, 100})) << "nothing chosen: the row closed the menu";
    loop().drain();
    EXPECT_EQ(ran, std::vector<std::string>{"closed"});
}
