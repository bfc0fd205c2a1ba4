/*
 * Builds small view trees and checks what Layout and Host make of them: which view a point hits,
 * when a rebuild happens, how fields, scrolling, hover and animations behave, and what the display
 * list then holds. In the Host tests a build closure may read observables and locals; setting one
 * it read to a new value marks the host for a rebuild, which runs when the loop is drained or the
 * host is asked for its current state. Times passed to displayList() and animating() let a test
 * sample an animation at a chosen moment without waiting.
 */
#include "platform/ui/Host.h"

#include "platform/Observable.h"
#include "support/VirtualLoopTest.h"

#include <gtest/gtest.h>

using namespace platform::ui;

namespace {

// Gives a character half the point size in width, so "3" is 6.5 wide at 13 pt and twenty
// characters are 100 wide at 10 pt; the numbers in the tests are worked out from this.
const FixedTextMeasurer measurer;

View box(double w, double h) {
    return rectangle().frame(w, h);
}

// A 200 × 100 ground with views over it that are moved, scaled, shaped and veiled.
View hitScene() {
    // Later children lie in front. All start at the top left corner, so an offset is also the
    // drawn position: "round" is a circle of radius 30 about (160, 60). "scaled" grows about its
    // centre from 0...20 to -10...30 and is then moved by 40. The two full-size views on top must
    // both let hits through, one by its flag and one by its zero opacity.
    return zstack(
        {
            box(200, 100).id("back"),
            box(20, 20).offset(100, 10).id("moved"),
            box(20, 20).scale(2).offset(40, 40).id("scaled"), // drawn over (30...70, 30...70)
            text("abc").frame(60, 60).contentShape(Shape::circle()).offset(130, 30).id("round"),
            box(200, 100).opacity(0.1).allowsHitTesting(false).id("veil"),
            box(200, 100).opacity(0).id("invisible"),
        },
        Alignment::topLeading);
}

} // namespace

TEST(HitTest, FrontMostThroughOffsetsScalesAndContentShapes) {
    Layout layout = Layout::make(hitScene(), {200, 100}, measurer);
    struct Probe {
        Point at;
        const char* id;
    };
    // Several points lie close to an edge: (28, 28) misses the scaled box by 2 points, and (132,
    // 32) is about 39.6 from the circle's centre, beyond its radius of 30. The invisible view
    // covers the whole ground, so each probe also checks that zero opacity takes no hit.
    const Probe probes[] = {
        {{110, 20}, "moved"},
        {{10, 20}, "back"}, // the moved box is hit where it is drawn, not where laid out
        {{32, 32}, "scaled"},
        {{68, 68}, "scaled"}, // the scaled box is hit over its drawn extent
        {{28, 28}, "back"},
        {{160, 60}, "round"}, // the centre of the circular content shape
        {{132, 32}, "back"},  // inside the round view's frame, outside its circle
        {{5, 95}, "back"},    // the veil ignores hits and is passed through
    };
    for (const auto& p : probes) {
        auto hit = layout.hit(p.at);
        ASSERT_TRUE(hit) << p.at.x << "," << p.at.y;
        EXPECT_EQ(hit->id, p.id) << p.at.x << "," << p.at.y;
    }
    EXPECT_FALSE(layout.hit({250, 50})) << "outside every view";
    // The spacer takes the 90 points left of the box, so (20, 5) lies inside the stack but on no
    // view that can be hit.
    EXPECT_FALSE(Layout::make(hstack({spacer(), box(10, 10)}), {100, 10}, measurer).hit({20, 5}))
        << "a stack is hit only through its children";
}

TEST(HitTest, ClipsCutHits) {
    // The box overflows its 40-point frame, so (2, 2) is over the box. It is about 25.5 from the
    // centre (20, 20) and the clip circle has a radius of 20, so it is the clip that turns the hit
    // away.
    View clipped = box(100, 100).id("inner").frame(40, 40).clipShape(Shape::circle()).id("clip");
    Layout layout = Layout::make(clipped, {}, measurer);
    EXPECT_TRUE(layout.hit({20, 20}));
    EXPECT_FALSE(layout.hit({2, 2})) << "outside the clip circle";
}

class HostTest : public VirtualLoopTest {};

TEST_F(HostTest, HoverEnterAndLeaveArriveOnceEach) {
    // Declared before the host so that it outlives the closures, which hold it by reference.
    std::vector<std::string> events;
    Host host(
        [&](Locals&) {
            return zstack({box(200, 100), box(40, 40)
                                              .onHover([&](bool in) {
                                                  events.push_back(in ? "enter inner" : "leave inner");
                                              })
                                              .offset(20, 20)},
                          Alignment::topLeading)
                .onHover([&](bool in) { events.push_back(in ? "enter outer" : "leave outer"); });
        },
        {200, 100}, measurer);
    // The inner box covers (20...60, 20...60). Moves within one region add no event, entering the
    // inner box is not a leave of the outer view, and the second nullopt finds nothing left to
    // leave.
    host.pointerMoved(Point{150, 80});
    host.pointerMoved(Point{160, 80});
    host.pointerMoved(Point{30, 30}); // into the inner box, still in the outer one
    host.pointerMoved(Point{35, 35});
    host.pointerMoved(Point{150, 80});
    host.pointerMoved(std::nullopt);
    host.pointerMoved(std::nullopt);
    EXPECT_EQ(events, (std::vector<std::string>{"enter outer", "enter inner", "leave inner", "leave outer"}));
}

TEST_F(HostTest, RebuildsOncePerTurnAndNotForEqualValues) {
    platform::Observable<int> a(0), b(0), unread(0);
    Host host([&](Locals&) { return text(std::to_string(a.get() + b.get())); }, {100, 20}, measurer);
    host.update();
    ASSERT_EQ(host.buildCount(), 1);

    a.set(1);
    b.set(2);
    EXPECT_EQ(host.buildCount(), 1) << "nothing is rebuilt until the loop turns";
    EXPECT_TRUE(host.rebuildPending());
    loop().drain();
    EXPECT_EQ(host.buildCount(), 2) << "two changes, one rebuild";
    EXPECT_EQ(host.layout().size().width, 6.5); // "3" at 13 pt

    a.set(1); // equal
    unread.set(5);
    loop().drain();
    EXPECT_EQ(host.buildCount(), 2) << "an equal value and a value the build did not read rebuild nothing";

    b.set(3);
    loop().drain();
    loop().drain();
    EXPECT_EQ(host.buildCount(), 3);
}

TEST_F(HostTest, LocalsKeepViewStateAndTapsChangeIt) {
    Host host(
        [](Locals& local) {
            int taps = local.get(LocalKey<int>{"taps"});
            // The handler holds the count of the build it was made in, so a tap stores that count
            // plus one: 0 gives 1, and after the rebuild 1 gives 2.
            std::vector<View> rows{box(50, 20)
                                       .onTap([&local, taps] { local.set(LocalKey<int>{"taps"}, taps + 1); })
                                       .id("button")};
            if (taps < 2)
                rows.push_back(text("only while fewer than two taps").onTap([&local] {
                    local.set(LocalKey<int>{"other"}, 1);
                }));
            // Read in the build with one tap and in no other here, so the local exists after the
            // second build and is dropped by the third.
            if (taps == 1) local.get(LocalKey<std::string>{"query"}, "abc");
            return vstack(rows, 0, HAlign::leading);
        },
        {300, 100}, measurer);
    host.update();
    EXPECT_TRUE(host.tap({25, 10}));
    EXPECT_EQ(host.buildCount(), 1);
    loop().drain();
    EXPECT_EQ(host.buildCount(), 2);
    EXPECT_EQ(host.locals().get(LocalKey<int>{"taps"}), 1);
    EXPECT_TRUE(host.locals().contains(LocalKey<std::string>{"query"}));
    EXPECT_TRUE(host.tap({25, 10}));
    loop().drain();
    EXPECT_EQ(host.locals().get(LocalKey<int>{"taps"}), 2);
    EXPECT_FALSE(host.locals().contains(LocalKey<std::string>{"query"}))
        << "a local the last build did not read is forgotten";
    EXPECT_FALSE(host.tap({250, 90})) << "nothing there";
}

TEST_F(HostTest, LocalsOfOneNameAndDifferentTypesKeepTheirOwnValues) {
    Locals local;
    local.set(LocalKey<int>{"k"}, 3);
    // A local is kept under its name and its type together, so the string "k" is still unset here
    // and gives the default.
    EXPECT_EQ(local.get(LocalKey<std::string>{"k"}, "x"), "x");
    EXPECT_EQ(local.get(LocalKey<int>{"k"}), 3) << "reading the name as another type leaves the value alone";
    local.set(LocalKey<std::string>{"k"}, "y");
    EXPECT_EQ(local.get(LocalKey<int>{"k"}), 3);
    EXPECT_EQ(local.get(LocalKey<std::string>{"k"}), "y");
    EXPECT_EQ(local.size(), 2u);
}

TEST_F(HostTest, TextFieldTypingSubmitAndCancel) {
    platform::Observable<std::string> draft("");
    std::vector<std::string> done;
    Host host(
        [&](Locals&) {
            FieldNode f;
            f.text = draft.get();
            f.onChange = [&](const std::string& t) { draft.set(t); };
            f.onSubmit = [&] { done.push_back("submit " + draft.get()); };
            f.onCancel = [&] { done.push_back("cancel"); };
            return field(std::move(f)).frame(120, 20).id("name");
        },
        {120, 20}, measurer);
    EXPECT_FALSE(host.type("x")) << "no focus yet";
    ASSERT_TRUE(host.focus("name"));
    // No drain comes between these two calls, so the second must build on the text the first one
    // left, or "Nä" would be lost. The backspaces then go from "Näme" to "Näm" to "Nä".
    host.type("Nä");
    host.type("me"); // a second key before the loop turns still sees the first
    loop().drain();
    host.key(Key::backspace); // removes the whole "e", then nothing of "ä" is cut in half
    loop().drain();
    host.key(Key::backspace);
    loop().drain();
    EXPECT_EQ(draft.get(), "Nä");
    host.key(Key::returnKey);
    host.key(Key::escape);
    EXPECT_EQ(done, (std::vector<std::string>{"submit Nä", "cancel"}));
    // Escape still reached the field after Return, and the caret is drawn after both, so neither
    // key takes the focus away by itself.
    auto list = host.displayList(0);
    EXPECT_TRUE(list.find("caret")) << "the focused field draws its caret";
    host.resignFocus();
    EXPECT_FALSE(host.displayList(0).find("caret"));
}

TEST_F(HostTest, AFieldCanTakeTheFocusWhenItAppears) {
    platform::Observable<bool> editing(false);
    Host host(
        [&](Locals&) {
            if (!editing.get()) return text("Title").id("title");
            FieldNode f;
            f.focusOnAppear = true;
            return field(std::move(f)).frame(120, 20).id("rename");
        },
        {120, 20}, measurer);
    host.update();
    EXPECT_FALSE(host.hasFocus());
    editing.set(true);
    loop().drain();
    EXPECT_TRUE(host.hasFocus());
    host.resignFocus();
    host.setSize({130, 20}); // a later layout of the same field leaves the focus alone
    EXPECT_FALSE(host.hasFocus());
}

// The field's group in a display list (the group under `.id(id)`), and the text it draws.
const platform::gfx::Node* fieldGroup(const platform::gfx::DisplayList& list, std::string_view id) {
    // The result points into the list, so the list must outlive it, and the group must be looked
    // up again once the list variable is assigned anew. Gives null when the id is missing or its
    // group has no child.
    const auto* named = list.find(id);
    return named && !named->children.empty() ? &named->children.front() : nullptr;
}
const platform::gfx::Node* textIn(const platform::gfx::Node& group) {
    for (const auto& child : group.children)
        if (std::holds_alternative<platform::gfx::TextContent>(child.content)) return &child;
    return nullptr;
}

TEST_F(HostTest, ALongTextScrollsSoTheCaretStaysInTheField) {
    platform::Observable<std::string> draft("");
    Host host(
        [&](Locals&) {
            FieldNode f;
            f.text = draft.get();
            f.font = Font::system(10); // 5 points a character
            f.alignment = platform::gfx::TextAlign::center;
            f.onChange = [&](const std::string& t) { draft.set(t); };
            return field(std::move(f)).frame(60, 14).id("name");
        },
        {60, 14}, measurer);
    ASSERT_TRUE(host.focus("name"));
    for (char c : std::string("abcdefghijklmnopqrst"))
        host.type(std::string(1, c));
    auto list = host.displayList(0);
    const auto* group = fieldGroup(list, "name");
    ASSERT_TRUE(group && group->find("caret") && textIn(*group));
    // 100 points of text in a 60-point field: moved 41 to the left, the caret at the right edge.
    EXPECT_DOUBLE_EQ(group->find("caret")->frame.minX(), 59);
    EXPECT_DOUBLE_EQ(textIn(*group)->frame.minX(), -41);
    EXPECT_DOUBLE_EQ(host.fieldScroll(), 41);

    // Back to the start the text follows the caret; in the middle it stays put.
    for (int i = 0; i < 20; ++i)
        host.key(Key::left);
    EXPECT_DOUBLE_EQ(host.fieldScroll(), 0);
    for (int i = 0; i < 6; ++i)
        host.key(Key::right);
    EXPECT_DOUBLE_EQ(host.fieldScroll(), 0);
    list = host.displayList(0);
    group = fieldGroup(list, "name");
    EXPECT_DOUBLE_EQ(group->find("caret")->frame.minX(), 30);
    // Text that fits again is centred, as the field aligns it.
    host.selectAll();
    // Replaces the selected text, leaving 15 points: (60 - 15) / 2 = 22.5 on the left, and the
    // caret at 22.5 + 15 = 37.5.
    host.type("abc");
    list = host.displayList(0);
    group = fieldGroup(list, "name");
    EXPECT_DOUBLE_EQ(host.fieldScroll(), 0);
    EXPECT_DOUBLE_EQ(textIn(*group)->frame.minX(), 22.5);
    EXPECT_DOUBLE_EQ(group->find("caret")->frame.minX(), 37.5);
}

TEST_F(HostTest, ATapPutsTheCaretAtTheNearestCharacterBoundary) {
    Host host(
        [](Locals&) {
            FieldNode f;
            f.text = "Hello";
            f.font = Font::system(10);
            f.alignment = platform::gfx::TextAlign::center;
            return field(std::move(f)).frame(60, 14).id("name");
        },
        {60, 14}, measurer);
    // "Hello" is 25 points wide, from 17.5 to 42.5.
    struct Case {
        double x;
        // Offset into the text: 12 points in is 2.4 characters and goes to 2, 13 points is 2.6 and
        // goes to 3. Points left or right of the text go to its nearer end.
        std::size_t caret;
    } cases[] = {{0, 0}, {17.5 + 12, 2}, {17.5 + 13, 3}, {59, 5}};
    for (const auto& c : cases) {
        EXPECT_TRUE(host.tap({c.x, 7}));
        EXPECT_EQ(host.selection(), (Host::Selection{c.caret, c.caret})) << c.x;
    }
    host.resignFocus();
    ASSERT_TRUE(host.focus("name"));
    EXPECT_EQ(host.selection(), (Host::Selection{0, 5})) << "focus by the program selects all";
}

TEST_F(HostTest, WheelScrollingIsClampedToTheContent) {
    Host host(
        [](Locals&) {
            std::vector<View> rows;
            for (int i = 0; i < 10; ++i)
                rows.push_back(box(50, 20).id("row" + std::to_string(i)));
            return scroll(vstack(rows), "row5");
        },
        {50, 60}, measurer);
    // Ten rows of 20 make 200 points in a viewport of 60, so the offset runs from 0 to 140.
    // Centring a row takes its midY less half the viewport: 110 - 30 = 80 for row 5, 50 - 30 = 20
    // for row 2.
    EXPECT_EQ(host.scrollOffset(), 80); // row 5 (midY 110) centred
    EXPECT_TRUE(host.scroll({10, 10}, 30));
    EXPECT_EQ(host.scrollOffset(), 110);
    EXPECT_EQ(host.layout().frame("row5")->origin.y, -10);
    host.scroll({10, 10}, 500);
    EXPECT_EQ(host.scrollOffset(), 140);
    host.scroll({10, 10}, -1000);
    EXPECT_EQ(host.scrollOffset(), 0);
    EXPECT_FALSE(host.scroll({10, 100}, 10)) << "outside the scroll view";
    EXPECT_EQ(host.scrollOffset(), 0);
    EXPECT_TRUE(host.scrollTo("row8"));
    EXPECT_EQ(host.scrollOffset(), 140) << "row 8 (midY 170) is as centred as the end allows";
    EXPECT_TRUE(host.scrollTo("row2"));
    EXPECT_EQ(host.scrollOffset(), 20);
    EXPECT_FALSE(host.scrollTo("nothing"));
}

TEST_F(HostTest, HoverFollowsContentScrolledUnderAStillPointer) {
    std::vector<std::string> events;
    Host host(
        [&](Locals&) {
            std::vector<View> rows;
            for (int i = 0; i < 10; ++i)
                rows.push_back(box(50, 20).onHover([&events, i](bool in) {
                    events.push_back((in ? "enter " : "leave ") + std::to_string(i));
                }));
            return scroll(vstack(rows));
        },
        {50, 60}, measurer);
    host.pointerMoved(Point{10, 30}); // over row 1
    host.scroll({10, 30}, 40);        // row 3 comes under the pointer
    // With an offset of 40 the pointer at y = 30 is over content y = 70, in row 3 (60...80). Row 2
    // gets no event because the scroll is one step, and the leave comes before the enter.
    EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "leave 1", "enter 3"}));
}

TEST_F(HostTest, ScrollMetricsReachTheBuildThroughLocals) {
    Host host(
        [](Locals& local) {
            std::vector<View> rows;
            for (int i = 0; i < 10; ++i)
                rows.push_back(box(50, 20).id("row" + std::to_string(i)));
            ScrollMetrics m = local.get(LocalKey<ScrollMetrics>{"metrics"});
            // Zero on the first build, before any metrics have arrived; then 60 × 60 / 200 = 18.
            // The thumb's offset divides by at least 1 for the same reason.
            double thumb = m.contentHeight > 0 ? m.viewport * m.viewport / m.contentHeight : 0;
            return scroll(vstack(rows), "",
                          [&local](const ScrollMetrics& now) {
                              // Storing changed metrics asks for another build. Once the metrics
                              // stay the same, the equal value asks for nothing further, which
                              // ends the cycle.
                              local.set(LocalKey<ScrollMetrics>{"metrics"}, now);
                          })
                .overlay(capsule()
                             .frame(3, thumb)
                             .offset(0, m.offset * m.viewport / std::max(m.contentHeight, 1.0))
                             .id("thumb"),
                         Alignment::topTrailing);
        },
        {50, 60}, measurer);
    host.update();
    loop().drain();
    EXPECT_EQ(host.buildCount(), 2) << "the first metrics rebuild once";
    EXPECT_EQ(host.layout().frame("thumb"), (Rect{47, 0, 3, 18}));
    host.scroll({10, 10}, 100);
    loop().drain();
    EXPECT_EQ(host.buildCount(), 3);
    // The thumb moved down by offset × viewport / content = 100 × 60 / 200 = 30.
    auto list = host.displayList(0);
    const auto* thumb = list.find("thumb");
    ASSERT_TRUE(thumb);
    // The id is put on outside the offset, so the named group stays in place and its one child
    // carries the move.
    ASSERT_EQ(thumb->children.size(), 1u);
    EXPECT_EQ(thumb->children[0].frame.origin.y, 30);
    loop().drain();
    EXPECT_EQ(host.buildCount(), 3) << "unchanged metrics rebuild nothing";
}

TEST_F(HostTest, RunningLayerAnimationsKeepTheHostAnimating) {
    auto ring = std::make_shared<platform::gfx::ShapeLayer>();
    platform::gfx::KeyframeAnimation flow;
    flow.keyPath = "path";
    flow.paths = {Path::ellipse({0, 0, 10, 10}), Path::ellipse({5, 0, 10, 10})};
    flow.duration = 0.5;
    flow.beginTime = 10;
    ring->add(flow, "flow");
    Host host([ring](Locals&) { return layer(ring, {20, 10}); }, {20, 10}, measurer);
    host.update();
    // The animation runs from 10 to 10.5, so 10.2 is within it and 10.6 is past it. The view has
    // no animation record of its own: the layer alone keeps the host animating.
    EXPECT_TRUE(host.animating(10.2));
    EXPECT_FALSE(host.animating(10.6));
}

TEST_F(HostTest, AnimationRecordsMoveOpacityFromTheOldBuild) {
    platform::Observable<bool> shown(false);
    Host host(
        [&](Locals&) {
            return box(40, 10)
                .opacity(shown.get() ? 1 : 0)
                .id("fade")
                .animation(Curve::linear(), 0.2, shown.get() ? "shown" : "hidden");
        },
        {40, 10}, measurer);
    host.update();
    // The opacity group is the one child of the named group.
    auto opacityAt = [&](double t) { return host.displayList(t).find("fade")->children.at(0).opacity; };
    // Taken before the change: drain() lets no time pass, so the animation starts at this moment
    // and the samples below count from it.
    double start = platform::clock::mediaTime();
    EXPECT_EQ(opacityAt(start), 0);
    const auto* record = host.layout().elements()[0].view->find<AnimationMod>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->animation.duration, 0.2);
    EXPECT_EQ(record->animation.value, "hidden");

    shown.set(true);
    loop().drain();
    EXPECT_TRUE(host.animating(start + 0.1));
    // Linear over 0.2 s: 0.05 is a quarter of the way from 0 to 1. At 0.3 the end value is met
    // exactly, not just nearly.
    EXPECT_NEAR(opacityAt(start + 0.05), 0.25, 1e-9);
    EXPECT_NEAR(opacityAt(start + 0.1), 0.5, 1e-9);
    EXPECT_EQ(opacityAt(start + 0.3), 1);
    EXPECT_FALSE(host.animating(start + 0.3));
}

TEST_F(HostTest, AnimationRecordsMoveScalesOffsetsAndFrames) {
    platform::Observable<bool> off(false);
    Host host(
        [&](Locals&) {
            bool o = off.get();
            // The order of the modifiers decides the groups in the display list: "ghost" holds the
            // offset group, that holds the scale group, and "box" lies within it. The lookups
            // below walk that order.
            return box(o ? 20 : 40, 10)
                .id("box")
                .scale(o ? 0.92 : 1.08)
                .offset(o ? 10 : 0, 0)
                .id("ghost")
                .animation(Curve::linear(), 0.12, o ? "off" : "on");
        },
        {100, 100}, measurer);
    host.update();
    double start = platform::clock::mediaTime();
    off.set(true);
    loop().drain();
    auto list = host.displayList(start + 0.06); // half way
    const auto* ghost = list.find("ghost");
    ASSERT_TRUE(ghost);
    const auto& offset = ghost->children.at(0); // the offset group
    EXPECT_NEAR(offset.frame.origin.x - ghost->frame.origin.x, 5, 1e-9);
    const auto& scaled = offset.children.at(0);
    ASSERT_TRUE(scaled.transform);
    EXPECT_NEAR(scaled.transform->a, 1.0, 1e-9) << "half way from 1.08 to 0.92";
    // From here on box names this node and hides the box() function in this test.
    const auto* box = list.find("box");
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->frame.width(), 30, 1e-9) << "the frame half way from 40 to 20";
    auto after = host.displayList(start + 0.2);
    EXPECT_NEAR(after.find("ghost")->children.at(0).children.at(0).transform->a, 0.92, 1e-9);
}

TEST_F(HostTest, TheGenerationMovesWhenTheDrawingMayChangeAndOnlyThen) {
    platform::Observable<std::string> label("a");
    platform::Observable<bool> shown(false);
    Host host(
        [&](Locals&) {
            FieldNode f;
            f.text = label.get();
            return vstack({field(std::move(f)).frame(60, 20).id("name"),
                           box(40, 10)
                               .opacity(shown.get() ? 1 : 0)
                               .id("fade")
                               .animation(Curve::linear(), 0.2, shown.get() ? "shown" : "hidden")},
                          0, HAlign::leading);
        },
        {60, 30}, measurer);
    std::uint64_t last = host.generation();
    auto drawn = host.displayList();
    // Each step either keeps the generation, and then draws the same, or moves it.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    // Each step works on what the one before left, so their order matters. Focus selects the whole
    // "b"; the first Left collapses that to the start, and the second finds the caret there
    // already and changes nothing. The animation lasts 0.2 s and the advances add up to 0.05, 0.1
    // and 0.3, so "it ends" is the step that draws the final state.
    const std::vector<Step> steps{
        {"nothing", [] {}, false},
        {"time passes", [] { loop().advance(1); }, false},
        {"a value the build reads (rebuilt when asked)", [&] { label.set("b"); }, true},
        {"an equal value", [&] { label.set("b"); }, false},
        {"the field takes the focus", [&] { host.focus("name"); }, true},
        {"its caret moves", [&] { host.key(Key::left); }, true},
        {"it cannot move further", [&] { host.key(Key::left); }, false},
        {"it gives it back", [&] { host.resignFocus(); }, true},
        {"it gives it back again", [&] { host.resignFocus(); }, false},
        {"the size",
         [&] {
             host.setSize({70, 30});
         },
         true},
        {"an animation starts", [&] { shown.set(true); }, true},
        {"it runs", [] { loop().advance(0.05); }, true},
        {"it runs on", [] { loop().advance(0.05); }, true},
        {"it ends", [] { loop().advance(0.2); }, true},
        {"after its end", [] { loop().advance(0.1); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // No step drains the loop after a change, so asking for the generation must itself bring a
        // pending rebuild up to date; otherwise the new label would go unnoticed here.
        const std::uint64_t now = host.generation();
        const auto list = host.displayList();
        EXPECT_EQ(now != last, step.moves);
        if (now == last) {
            EXPECT_TRUE(list == drawn) << "an equal generation draws the same";
        }
        last = now;
        drawn = list;
    }
}

TEST(Curve, ControlPointsAndEaseOut) {
    Curve titleFade = Curve::cubic(0.16, 1, 0.3, 1);
    // The ends are compared exactly, so a finished animation lands on its target with nothing left
    // over.
    EXPECT_EQ(titleFade.progress(0), 0);
    EXPECT_EQ(titleFade.progress(1), 1);
    EXPECT_GT(titleFade.progress(0.2), 0.7) << "a fast start";
    EXPECT_NEAR(Curve::linear().progress(0.3), 0.3, 1e-6);
    EXPECT_GT(Curve::easeOut().progress(0.5), 0.5);
    EXPECT_LT(Curve::easeIn().progress(0.5), 0.5);
}
