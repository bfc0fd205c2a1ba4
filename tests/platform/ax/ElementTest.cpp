// Elements and values of the accessibility layer, on the simulated desktop.

#include <atomic>
#include <thread>
#include <unordered_set>

#include "platform/ax/Element.h"
#include "support/DesktopTest.h"

using platform::Point;
using platform::Range;
using platform::Rect;
using platform::Size;
using platform::ax::Element;
using platform::ax::Error;
using platform::ax::Kind;
using platform::ax::Value;
namespace sim = platform::sim;

namespace {

// Gives each test one application whose window holds a group with a label and a button. The
// button, kept as probe, carries an attribute of every kind of value the tests read, so most tests
// need no tree of their own. Elements are looked up by the ids given here, and "Notes.window"
// names the application's window.
class ElementTest : public DesktopTest {
  protected:
    void SetUp() override {
        // The base fixture is set up first, since adding an application and looking up elements
        // both work on its desktop.
        DesktopTest::SetUp();
        pid = addApp(sim::node("AXGroup")
                         .id("group")
                         .child(sim::node("AXStaticText").id("label").value("Hi"))
                         .child(sim::node("AXButton")
                                    .id("probe")
                                    .attr("AXTitle", std::string("Inbox"))
                                    .attr("AXDescription", std::string())
                                    .attr("AXValue", 3.5)
                                    .attr("AXSelected", true)
                                    .attr("AXTitleUIElement", sim::ref("label"))
                                    .attr("AXLinkedUIElements", sim::refs({"label", "group"}))
                                    .attr("AXPosition", Point{10, 20})
                                    .attr("AXSize", Size{30, 40})
                                    .attr("AXFrame", Rect{{1, 2}, {3, 4}})
                                    .attr("AXSelectedTextRange", Range{2, 5})
                                    .attr("AXURL", sim::url("https://example.com/a"))
                                    .attr("AXDOMClassList", std::vector<std::string>{"row", "active"})
                                    .attr("AXPlaceholderValue", sim::NoValue{})));
        probe = element("probe");
    }

    // Process id of the application added in SetUp; the desktop's switches such as setStalled, and
    // its call counts, are keyed by it.
    platform::Pid pid = 0;
    Element probe;
};

TEST_F(ElementTest, EveryKindReadsBack) {
    // A failed read is reported and then replaced by a text value, so that the test goes on to a
    // plain mismatch instead of dereferencing a result that holds an error.
    auto read = [&](const char* name) {
        auto r = probe.copyAttribute(name);
        EXPECT_TRUE(r.ok()) << name;
        return r.ok() ? *r : Value::text("<error>");
    };
    EXPECT_EQ(read("AXTitle").asText(), "Inbox");
    EXPECT_EQ(read("AXValue").asNumber(), 3.5);
    EXPECT_EQ(read("AXSelected").asBoolean(), true);
    EXPECT_EQ(read("AXTitleUIElement").asElement(), element("label"));
    // The list keeps the order in which the references were given, label before group, although
    // group is the ancestor.
    EXPECT_EQ(read("AXLinkedUIElements").asElements(),
              (std::vector<Element>{element("label"), element("group")}));
    // Position, size and frame are separate attributes here and deliberately disagree (10, 20
    // against 1, 2), so an accessor that took one from another would be noticed.
    EXPECT_EQ(read("AXPosition").asPoint(), (Point{10, 20}));
    EXPECT_EQ(read("AXSize").asSize(), (Size{30, 40}));
    EXPECT_EQ(read("AXFrame").asRect(), (Rect{{1, 2}, {3, 4}}));
    EXPECT_EQ(read("AXSelectedTextRange").asRange(), (Range{2, 5}));
    EXPECT_EQ(read("AXURL").asUrl(), "https://example.com/a");
    EXPECT_EQ(read("AXDOMClassList").asTexts(), (std::vector<std::string>{"row", "active"}));
}

TEST_F(ElementTest, WrongKindIsToldApartFromAnErrorAndFromNoValue) {
    // A value of another kind: the read succeeds, the accessor gives nothing.
    struct Case {
        const char* attribute;
        Kind kind;
    };
    // kind() tells what a value is without trying the accessors one after the other.
    for (auto c : {Case{"AXTitle", Kind::text}, Case{"AXValue", Kind::number}, Case{"AXURL", Kind::url},
                   Case{"AXTitleUIElement", Kind::element}, Case{"AXPosition", Kind::point}}) {
        auto r = probe.copyAttribute(c.attribute);
        ASSERT_TRUE(r.ok()) << c.attribute;
        EXPECT_EQ(r->kind(), c.kind) << c.attribute;
    }
    // Each accessor returns an optional, so a mismatch shows as an empty result while the read
    // itself was a success.
    EXPECT_FALSE(probe.copyAttribute("AXValue")->asText());
    EXPECT_FALSE(probe.copyAttribute("AXTitle")->asElement());
    EXPECT_FALSE(probe.copyAttribute("AXURL")->asText()); // an address is not text
    EXPECT_FALSE(probe.copyAttribute("AXPosition")->asSize());

    // An attribute the element has but which is empty at the moment is noValue; one it does not
    // know is attributeUnsupported. Callers can retry the first and give up on the second.
    EXPECT_EQ(probe.copyAttribute("AXPlaceholderValue").error(), Error::noValue);
    EXPECT_EQ(probe.copyAttribute("AXNoSuchThing").error(), Error::attributeUnsupported);
}

TEST_F(ElementTest, EmptyTextStaysEmptyText) {
    auto r = probe.copyAttribute("AXDescription");
    ASSERT_TRUE(r.ok());
    // Presence is checked apart from content: an empty string must not be folded into "no text",
    // which is what the accessor gives for another kind.
    ASSERT_TRUE(r->asText().has_value());
    EXPECT_EQ(*r->asText(), "");
}

TEST_F(ElementTest, BooleansBridgeToNumbersAsOnThePlatform) {
    // Only 0 and 1 turn into booleans. 2 gives nothing rather than true, and text is never parsed,
    // so "1" is no number.
    EXPECT_EQ(Value::boolean(true).asNumber(), 1.0);
    EXPECT_EQ(Value::number(1).asBoolean(), true);
    EXPECT_EQ(Value::number(0).asBoolean(), false);
    EXPECT_EQ(Value::number(2).asBoolean(), std::nullopt);
    EXPECT_EQ(Value::text("1").asNumber(), std::nullopt);
}

TEST_F(ElementTest, EqualityIsTheNodeAndStateIsPerObject) {
    // Two reads of the same attribute give two handles to one node. They are equal and hash alike,
    // yet are not the same object, which matters for state kept per object such as the timeout.
    auto a = probe.copyAttribute("AXParent")->asElement().value();
    auto b = probe.copyAttribute("AXParent")->asElement().value();
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.sameObject(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, probe);
    std::unordered_set<Element> set{a, b, probe};
    // Three handles go in, but a and b name the same group, so the set holds the group and the
    // probe.
    EXPECT_EQ(set.size(), 2u);

    // The application element made from the pid is the node windows name as parent.
    auto window = element("Notes.window");
    auto parent = window.copyAttribute("AXParent")->asElement().value();
    EXPECT_EQ(parent, Element::application(pid));
    EXPECT_EQ(parent.hash(), Element::application(pid).hash());
    EXPECT_EQ(probe.pid().value(), pid);
    // A default-constructed element names no node, and reading from it fails as a bad argument
    // rather than as an element that has gone.
    EXPECT_EQ(Element().copyAttribute("AXRole").error(), Error::illegalArgument);
}

TEST_F(ElementTest, AttributeAndActionNames) {
    // The list holds the attributes set in SetUp and also those that come from the tree, such as
    // the parent, the children and the window.
    auto names = probe.attributeNames().value();
    for (const char* n : {"AXRole", "AXTitle", "AXURL", "AXChildren", "AXParent", "AXWindow"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    // The button offers AXPress without being told to, as its role brings it. The static text
    // offers nothing: its list of actions is a success with no entries, and performing one is
    // refused.
    EXPECT_EQ(probe.actionNames().value(), std::vector<std::string>{"AXPress"});
    EXPECT_EQ(element("label").actionNames().value(), std::vector<std::string>{});
    EXPECT_EQ(element("label").performAction("AXPress"), Error::actionUnsupported);
}

TEST_F(ElementTest, RemovedWindowAnswersEveryCallWithInvalidElement) {
    // Both handles are taken while the window still exists. Removing it takes the whole subtree
    // along, so the button inside must fail in the same way as the window.
    auto window = element("Notes.window");
    auto button = element("probe");
    desktop->remove(desktop->find("Notes.window"));
    for (const Element& e : {window, button}) {
        EXPECT_EQ(e.copyAttribute("AXRole").error(), Error::invalidUIElement);
        EXPECT_EQ(e.setAttribute("AXValue", Value::text("x")), Error::invalidUIElement);
        EXPECT_EQ(e.performAction("AXPress"), Error::invalidUIElement);
        EXPECT_EQ(e.attributeNames().error(), Error::invalidUIElement);
        EXPECT_EQ(e.actionNames().error(), Error::invalidUIElement);
        EXPECT_EQ(e.isAttributeSettable("AXValue").error(), Error::invalidUIElement);
        EXPECT_EQ(e.setMessagingTimeout(1), Error::invalidUIElement);
    }
    // The application lives on, without that window.
    auto windows = Element::application(pid).copyAttribute("AXWindows");
    // The list of windows is still a value, only an empty one, while the focused window, being a
    // single element, has nothing to give and answers noValue.
    ASSERT_TRUE(windows.ok());
    EXPECT_TRUE(windows->asElements()->empty());
    EXPECT_EQ(Element::application(pid).copyAttribute("AXFocusedWindow").error(), Error::noValue);
}

TEST_F(ElementTest, QuitApplicationGivesInvalidElement) {
    desktop->quit(pid);
    // The node of the application goes together with its elements, so a handle made afresh from
    // the old pid fails just like one that was held all along.
    EXPECT_EQ(probe.copyAttribute("AXRole").error(), Error::invalidUIElement);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXWindows").error(), Error::invalidUIElement);
}

TEST_F(ElementTest, StalledApplicationFailsAfterExactlyTheElementsTimeout) {
    auto app = Element::application(pid);
    // The timeout is set and the window read before the application stalls; afterwards the read of
    // AXFocusedWindow would itself time out and leave no element to test.
    ASSERT_EQ(app.setMessagingTimeout(0.25), Error::success);
    auto window = app.copyAttribute("AXFocusedWindow")->asElement().value();
    desktop->setStalled(pid, true);

    double start = elapsed();
    EXPECT_EQ(app.copyAttribute("AXTitle").error(), Error::cannotComplete);
    // Time comes from the simulated desktop, so the wait can be compared exactly; a wall clock
    // would always add a little.
    EXPECT_DOUBLE_EQ(elapsed() - start, 0.25);

    // The window read out of the timed element is a new object: the process-wide 6 s.
    start = elapsed();
    EXPECT_EQ(window.copyAttribute("AXTitle").error(), Error::cannotComplete);
    EXPECT_DOUBLE_EQ(elapsed() - start, 6.0);

    // A copy of the handle is the same object and keeps its timeout.
    Element copy = app;
    start = elapsed();
    // Actions wait by the same timeout as reads.
    EXPECT_EQ(copy.performAction("AXRaise"), Error::cannotComplete);
    EXPECT_DOUBLE_EQ(elapsed() - start, 0.25);
}

TEST_F(ElementTest, ProcessWideTimeoutGoesThroughTheSystemWideElement) {
    auto window = element("Notes.window");
    auto systemWide = Element::systemWide();
    desktop->setStalled(pid, true);
    struct Case {
        double set;
        Error result;
        double waits;
    };
    // The cases build on each other and must stay in this order. 2 takes effect; -1 is refused and
    // leaves the 2 s in place, so the wait is still 2; 0 brings back the default of 6 s.
    for (auto c : {Case{2.0, Error::success, 2.0}, Case{-1, Error::illegalArgument, 2.0},
                   Case{0, Error::success, 6.0}}) {
        EXPECT_EQ(systemWide.setMessagingTimeout(c.set), c.result) << c.set;
        double start = elapsed();
        // The window has no timeout of its own, which is why its wait shows the process-wide
        // value.
        EXPECT_EQ(window.copyAttribute("AXTitle").error(), Error::cannotComplete);
        EXPECT_DOUBLE_EQ(elapsed() - start, c.waits) << c.set;
    }
    // 0 on an element makes it follow the process-wide value again.
    ASSERT_EQ(window.setMessagingTimeout(0.5), Error::success);
    // Without the 0.5 set just before, this would prove nothing, as an untouched element follows
    // the process-wide value anyway.
    ASSERT_EQ(window.setMessagingTimeout(0), Error::success);
    EXPECT_DOUBLE_EQ(window.effectiveTimeout(), 6.0);
}

TEST_F(ElementTest, SlowApplicationAnswersWithinTheTimeout) {
    desktop->setResponseDelay(pid, 0.2);
    auto window = element("Notes.window");
    // 0.25 s leaves room for the delay of 0.2 s. The read then succeeds and costs the delay, not
    // the whole timeout.
    ASSERT_EQ(window.setMessagingTimeout(0.25), Error::success);
    double start = elapsed();
    EXPECT_EQ(window.copyAttribute("AXTitle")->asText(), "Notes window");
    EXPECT_NEAR(elapsed() - start, 0.2, 1e-9);
    ASSERT_EQ(window.setMessagingTimeout(0.2), Error::success); // at the timeout: no answer
    EXPECT_EQ(window.copyAttribute("AXTitle").error(), Error::cannotComplete);
}

TEST_F(ElementTest, HitTestGivesTheDeepestElementWhoseFrameHoldsThePoint) {
    // The frames are absolute screen coordinates, not relative to the parent. The inbox button
    // covers y 110 to 140 and its later sibling y 130 to 160, so the two share the strip from 130
    // to 140. The group "frameless" has no frame, which must not hide the text area inside it.
    auto app = desktop->addApp([] {
        sim::AppDescription a;
        a.name = "Mail";
        a.windows.push_back(
            sim::node("AXWindow")
                .id("mail")
                .frame(100, 100, 600, 400)
                .child(
                    sim::node("AXGroup")
                        .id("sidebar")
                        .frame(100, 100, 200, 400)
                        .child(sim::node("AXButton")
                                   .id("inbox")
                                   .frame(110, 110, 180, 30)
                                   .child(sim::node("AXStaticText").id("inboxLabel").frame(120, 115, 60, 20)))
                        // A later sibling lies over an earlier one.
                        .child(sim::node("AXButton").id("over").frame(110, 130, 180, 30)))
                .child(sim::node("AXGroup")
                           .id("frameless")
                           .child(sim::node("AXTextArea").id("body").frame(320, 120, 360, 360))));
        return a;
    }());
    // Brings Mail in front of Notes, so that the system-wide lookup finds it first where both have
    // something.
    desktop->activate(app);
    struct Case {
        Point at;
        const char* expected;
    };
    // (125, 120) lies in the label, the button, the sidebar and the window, and the innermost
    // wins. (250, 120) is right of the label, which ends at x 180. (250, 135) is in the shared
    // strip, where the later sibling wins. (690, 480) is past the text area's right edge at 680,
    // so only the window is left.
    for (auto c : {Case{{125, 120}, "inboxLabel"}, Case{{250, 120}, "inbox"}, Case{{250, 135}, "over"},
                   Case{{150, 300}, "sidebar"}, Case{{400, 200}, "body"}, Case{{690, 480}, "mail"}}) {
        auto viaApp = Element::application(app).elementAtPosition(c.at.x, c.at.y);
        ASSERT_TRUE(viaApp.ok()) << c.expected;
        EXPECT_EQ(*viaApp, element(c.expected)) << c.expected;
        auto viaSystem = Element::systemWide().elementAtPosition(c.at.x, c.at.y);
        ASSERT_TRUE(viaSystem.ok()) << c.expected;
        EXPECT_EQ(*viaSystem, element(c.expected)) << c.expected;
    }
    // Asked through one application, the lookup stays within it and does not fall through to what
    // lies underneath.
    EXPECT_EQ(Element::application(app).elementAtPosition(5, 5).error(), Error::noValue);
    // Where Mail has nothing, the system-wide element asks the application below.
    EXPECT_EQ(Element::systemWide().elementAtPosition(5, 5).value(), element("Notes.window"));
    EXPECT_EQ(Element::systemWide().elementAtPosition(5000, 5000).error(), Error::noValue);
}

TEST_F(ElementTest, SystemWideElementNamesTheFrontApplicationAndItsFocus) {
    auto field = desktop->addChild(desktop->find("group"), sim::node("AXTextField").id("field"));
    // Focus is given to an element added after the start, so the answer below cannot come from
    // something set up with the window.
    desktop->focus(field);
    auto systemWide = Element::systemWide();
    EXPECT_EQ(systemWide.copyAttribute("AXFocusedApplication")->asElement(), Element::application(pid));
    EXPECT_EQ(systemWide.copyAttribute("AXFocusedUIElement")->asElement(), element("field"));
    // The system-wide element has few attributes of its own and belongs to no single process, so
    // it has neither a title nor a pid.
    EXPECT_EQ(systemWide.copyAttribute("AXTitle").error(), Error::attributeUnsupported);
    EXPECT_EQ(systemWide.pid().error(), Error::illegalArgument);
}

TEST_F(ElementTest, CallCounterCountsOneCallPerRead) {
    desktop->resetCalls();
    for (const char* name :
         {"AXRole", "AXTitle", "AXChildren", "AXParent", "AXNoSuchThing", "AXPlaceholderValue"})
        (void)probe.copyAttribute(name);
    // Six names, six calls: the unknown attribute and the one without a value cost a message as
    // well, since the application has to answer either way.
    EXPECT_EQ(desktop->calls(pid), 6u);
    (void)probe.pid(); // answered locally
    EXPECT_EQ(desktop->calls(pid), 6u);
    (void)Element::application(pid).elementAtPosition(1, 1);
    (void)probe.performAction("AXPress");
    // The hit test and the action add one call each to the six reads.
    EXPECT_EQ(desktop->calls(pid), 8u);
}

TEST_F(ElementTest, SeveralAttributesReadInOneCallEachWithItsOwnAnswer) {
    // The price of one call is set so that the clock shows how many were made: six single reads
    // would take 0.006 s, the combined read takes 0.001 s.
    desktop->setCallCost(pid, 0.001);
    desktop->resetCalls();
    // AXTitle is asked twice, once at each end, to show that answers go by position and are not
    // merged by name.
    const std::vector<std::string_view> names = {
        "AXTitle", "AXValue", "AXNoSuchThing", "AXPlaceholderValue", "AXTitleUIElement", "AXTitle"};
    double start = elapsed();
    const auto answers = probe.copyAttributes(names);
    EXPECT_NEAR(elapsed() - start, 0.001, 1e-9) << "one message, one response time";
    EXPECT_EQ(desktop->calls(pid), 1u);
    // Each attribute asked counts as a read of that attribute.
    const auto reads = desktop->attributeReads(pid);
    // These counts are taken before the loop below reads every name once more by itself. Two for
    // AXTitle comes from its being listed twice in the one call.
    EXPECT_EQ(reads.at({desktop->find("probe"), "AXTitle"}), 2u);
    EXPECT_EQ(reads.at({desktop->find("probe"), "AXValue"}), 1u);
    ASSERT_EQ(answers.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto alone = probe.copyAttribute(names[i]);
        // Errors are compared for every name, values only where both reads succeeded, because a
        // failed answer holds no value to dereference.
        EXPECT_EQ(answers[i].error(), alone.error()) << names[i];
        if (alone.ok() && answers[i].ok()) {
            EXPECT_EQ(*answers[i], *alone) << names[i];
        }
    }
    EXPECT_EQ(answers[0]->asText(), "Inbox");
    EXPECT_EQ(answers[2].error(), Error::attributeUnsupported) << "a failing value among good ones";
    EXPECT_EQ(answers[3].error(), Error::noValue);

    desktop->resetCalls();
    EXPECT_TRUE(probe.copyAttributes({}).empty());
    EXPECT_EQ(desktop->calls(pid), 0u) << "no names, no call";
}

TEST_F(ElementTest, AFailedCallOfSeveralAttributesAnswersItsErrorForEach) {
    const std::vector<std::string_view> names = {"AXRole", "AXTitle"};
    // Reads the same two names and keeps only the errors, so that each state of the application
    // can be checked in one line. A failed call must still give one answer per name, not an empty
    // list.
    auto each = [&](const Element& e) {
        std::vector<Error> errors;
        for (const auto& answer : e.copyAttributes(names))
            errors.push_back(answer.error());
        return errors;
    };
    using Errors = std::vector<Error>;
    EXPECT_EQ(each(Element()), (Errors{Error::illegalArgument, Error::illegalArgument}));

    // A stalled application: the whole call waits the element's timeout.
    ASSERT_EQ(probe.setMessagingTimeout(0.25), Error::success);
    // Two names are asked, but there is one message and so one wait: 0.25 s in all, not 0.5.
    desktop->setStalled(pid, true);
    const double start = elapsed();
    EXPECT_EQ(each(probe), (Errors{Error::cannotComplete, Error::cannotComplete}));
    EXPECT_DOUBLE_EQ(elapsed() - start, 0.25);
    // Each state is undone before the next is set up, so that every error has a single cause.
    desktop->setStalled(pid, false);

    desktop->setTrusted(false);
    EXPECT_EQ(each(probe), (Errors{Error::apiDisabled, Error::apiDisabled}));
    desktop->setTrusted(true);

    // Comes last among the probe's cases because it cannot be undone: the probe goes with its
    // group.
    desktop->remove(desktop->find("group"));
    EXPECT_EQ(each(probe), (Errors{Error::invalidUIElement, Error::invalidUIElement}));

    // The system-wide element answers each name as a read of its own.
    const auto systemWide = Element::systemWide().copyAttributes(names);
    // AXRole succeeds and AXTitle fails within the same call, so here an error belongs to one name
    // and not to the whole call.
    ASSERT_EQ(systemWide.size(), 2u);
    EXPECT_EQ(systemWide[0]->asText(), "AXSystemWide");
    EXPECT_EQ(systemWide[1].error(), Error::attributeUnsupported);
}

TEST_F(ElementTest, CallCostPassesOnTheClock) {
    desktop->setCallCost(pid, 0.001);
    double start = elapsed();
    for (int i = 0; i < 10; ++i)
        (void)probe.copyAttribute("AXTitle");
    // Ten reads of 0.001 s each. The tolerance takes up the rounding of the repeated addition.
    EXPECT_NEAR(elapsed() - start, 0.010, 1e-9);
}

TEST_F(ElementTest, ReadsAreSafeFromSeveralThreads) {
    // Each round makes two reads, so 4 threads with 2000 rounds make 16000 calls, and a lost
    // update of the counter would show in the total.
    constexpr int threads = 4, reads = 2000;
    std::atomic<int> good{0};
    std::vector<std::thread> pool;
    desktop->resetCalls();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The workers only count good rounds and leave the verdict to the main thread. Looking
            // up the group by its id is no call to the application; if it were, the exact total
            // below would be higher.
            for (int i = 0; i < reads; ++i) {
                auto kids = element("group").copyAttribute("AXChildren");
                auto title = probe.copyAttribute("AXTitle");
                // Two children are the label and the probe. The main thread renames only the
                // window, so these answers stay the same however the threads interleave.
                if (kids.ok() && kids->asElements()->size() == 2 && title.ok() && title->asText() == "Inbox")
                    ++good;
            }
        });
    // The main thread changes the tree meanwhile.
    for (int i = 0; i < 200; ++i)
        desktop->rename(desktop->find("Notes.window"), "Notes " + std::to_string(i));
    // All threads are joined before the counters are read, so both totals are final.
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(good.load(), threads * reads);
    EXPECT_EQ(desktop->calls(pid), std::uint64_t(threads * reads * 2));
}

TEST_F(ElementTest, UntrustedProcessGetsApiDisabled) {
    desktop->setTrusted(false);
    EXPECT_FALSE(platform::ax::isProcessTrusted());
    EXPECT_EQ(probe.copyAttribute("AXRole").error(), Error::apiDisabled);
    // Only the check made with true asks the user, so the plain check just before adds nothing and
    // the count of prompts is 1.
    EXPECT_FALSE(platform::ax::isProcessTrusted(true));
    EXPECT_EQ(desktop->trustPrompts(), 1);

    // Stale trust: the check says yes, the calls are still refused.
    desktop->setTrusted(false);
    desktop->setStaleTrust(true);
    EXPECT_TRUE(platform::ax::isProcessTrusted());
    EXPECT_EQ(probe.copyAttribute("AXRole").error(), Error::apiDisabled);
    // Refused calls never reach the application and do not count, and neither did the lookups in
    // SetUp.
    EXPECT_EQ(desktop->calls(pid), 0u);
}

TEST_F(ElementTest, SettingChecksSettabilityAndKind) {
    // A text field is added because the elements from SetUp are a label and a button, while this
    // test needs a value that may be written.
    auto field = desktop->addChild(desktop->find("group"), sim::node("AXTextField").id("field"));
    auto e = desktop->element(field);
    EXPECT_EQ(e.isAttributeSettable("AXValue").value(), true);
    EXPECT_EQ(e.isAttributeSettable("AXRole").value(), false);
    EXPECT_EQ(e.isAttributeSettable("AXNoSuchThing").error(), Error::attributeUnsupported);
    EXPECT_EQ(e.setAttribute("AXValue", Value::text("draft")), Error::success);
    EXPECT_EQ(e.copyAttribute("AXValue")->asText(), "draft");
    // A settable attribute given the wrong kind is a bad argument, whereas the read-only role
    // below is refused as unsupported whatever the value is.
    EXPECT_EQ(e.setAttribute("AXValue", Value::number(3)), Error::illegalArgument);
    EXPECT_EQ(e.setAttribute("AXRole", Value::text("AXButton")), Error::attributeUnsupported);
    // Setting the selected text inserts at the cursor. After the value was set the cursor stands
    // at the end, so "draft" becomes "draft more" instead of being replaced.
    EXPECT_EQ(e.setAttribute("AXSelectedText", Value::text(" more")), Error::success);
    EXPECT_EQ(e.copyAttribute("AXValue")->asText(), "draft more");

    // Writing the focus must show on both sides: in what the application names as focused and in
    // the element's own attribute.
    EXPECT_EQ(e.setAttribute("AXFocused", Value::boolean(true)), Error::success);
    EXPECT_EQ(Element::application(pid).copyAttribute("AXFocusedUIElement")->asElement(), e);
    EXPECT_EQ(e.copyAttribute("AXFocused")->asBoolean(), true);
}

} // namespace
