// Applications that answer a key chord themselves, that act when asked to open
// an address, and the journal of requests made of applications.

#include "platform/events.h"
#include "platform/log.h"
#include "support/DesktopTest.h"

#include <gmock/gmock.h>

using platform::ax::Element;
using platform::ax::Value;
using ::testing::ElementsAre;
namespace events = platform::events;
namespace sim = platform::sim;

namespace {

// Scripted behaviour comes from data, either a desktop file, JSON in the test or a description
// built in code. Tests send keys as events or make requests through the platform's interfaces,
// then look at the outcome on the simulated desktop: titles, text, messages sent, addresses opened
// and the journal.
class ScriptedAppsTest : public DesktopTest {
  protected:
    std::string title(std::string_view key) {
        return desktop->text(desktop->find(key), "AXTitle").value_or("<none>");
    }

    // Posts key down and key up at the hardware tap without naming a process, so the application
    // in front gets them. The modifiers travel as flags on both events; no modifier keys are
    // pressed. A failed ASSERT leaves just this helper, and the calling test goes on.
    void chord(std::uint16_t code, events::Flags flags) {
        auto source = events::Source::create(events::SourceState::combinedSession);
        for (bool down : {true, false}) {
            auto e = events::Event::keyboard(&*source, code, down);
            ASSERT_TRUE(e);
            e->setFlags(flags);
            events::post(events::TapLocation::hid, *e);
        }
    }

    static constexpr events::Flags commandShift = events::commandFlag | events::shiftFlag;
};

TEST_F(ScriptedAppsTest, WarpChordStepsThroughTheTabTitlesOnlyWhileWarpGetsTheKeys) {
    loadDesktop("warp-tabs.json");
    EXPECT_EQ(title("warp.window"), "~/tovira");
    chord(events::key::rightBracket, commandShift);
    EXPECT_EQ(title("warp.window"), "\u2733 Fix the login flow");
    chord(events::key::rightBracket, commandShift);
    chord(events::key::rightBracket, commandShift);
    // Three chords lead back to the starting title, so the cycle has three steps.
    EXPECT_EQ(title("warp.window"), "~/tovira") << "wraps round after the last tab";

    // Another chord, or the bracket with other modifiers, is no tab switch and types nothing.
    chord(events::key::rightBracket, events::commandFlag);
    // The binding needs exactly its own modifiers: Command and Shift being among those held is not
    // enough once Option is added.
    chord(events::key::rightBracket, commandShift | events::alternateFlag);
    chord(events::key::tab, commandShift);
    EXPECT_EQ(title("warp.window"), "~/tovira");
    EXPECT_EQ(desktop->text(desktop->find("warp.input"), "AXValue"), "");

    // With Notes in front the keys go to Notes.
    desktop->activate(522);
    chord(events::key::rightBracket, commandShift);
    EXPECT_EQ(title("warp.window"), "~/tovira");
}

TEST_F(ScriptedAppsTest, CycleEffectStartsAtTheFirstValueFromAnUnlistedOne) {
    sim::AppDescription app;
    app.name = "Term";
    // The starting title is in neither place of the cycle's list {"a", "b"}, so there is no
    // current position to step on from.
    app.windows.push_back(sim::node("AXWindow").id("w").title("elsewhere").frame(0, 0, 400, 300));
    app.keyBindings.push_back(
        {events::key::rightBracket, commandShift, {0, {sim::Effect::cycle("w", "AXTitle", {"a", "b"})}}});
    desktop->addApp(app);
    desktop->activate(desktop->frontPid());
    chord(events::key::rightBracket, commandShift);
    EXPECT_EQ(title("w"), "a");
    // Now the title "a" is a listed value, and the cycle moves on from it to "b".
    chord(events::key::rightBracket, commandShift);
    EXPECT_EQ(title("w"), "b");
}

TEST_F(ScriptedAppsTest, SubmittedMessageIsEchoedIntoTheTranscriptBeforeTheDelayedReply) {
    auto d = sim::Desktop::fromJSON(R"({"applications": [{"pid": 40, "name": "Term", "focused": "prompt",
        "windows": [{"id": "w", "role": "AXWindow", "title": "claude", "children": [
          {"id": "log", "role": "AXStaticText", "value": "> hello\n\n● Hi."},
          {"id": "prompt", "role": "AXTextArea", "onSubmit": [
            {"append": "log", "text": "\n\n> {message}\n\n✻ Working…"},
            {"set": "w", "attributes": {"AXTitle": "⠂ {message}"}},
            {"replace": "log", "text": "✻ Working…", "with": "● Done: {message}.", "after": 2},
            {"replace": "log", "text": "not there", "with": "x"}]}]}]}]})");
    ASSERT_TRUE(d);
    sim::Desktop::install(d);
    // The fixture's pointer has to follow the installed desktop; otherwise the checks through it
    // would look at the one from before.
    desktop = d;
    auto log = [&] { return desktop->text(desktop->find("log"), "AXValue").value_or("<none>"); };
    // Fills the field first and then presses Return, since a submit sends what the field holds.
    // The keys go to process 40 directly, so it need not be in front.
    auto submit = [&](const std::string& words) {
        element("prompt").setAttribute("AXValue", Value::text(words));
        for (bool down : {true, false})
            events::postToPid(40, *events::Event::keyboard(nullptr, events::key::returnKey, down));
    };

    submit("fix it");
    // The clock has not moved yet: the echo, the title and the emptied field are there as soon as
    // Return is handled.
    EXPECT_EQ(log(), "> hello\n\n● Hi.\n\n> fix it\n\n✻ Working…");
    EXPECT_EQ(title("w"), "⠂ fix it");
    EXPECT_EQ(desktop->text(desktop->find("prompt"), "AXValue"), "");
    EXPECT_THAT(desktop->sent(40), ElementsAre("fix it"));
    // A second message while the first is at work: each reply follows its own message.
    loop().advance(1);
    // Sent at 1 s, so its reply is due at 3 s, while the first message's reply is due at 2 s.
    submit("and test it");
    // At 2.1 s the log holds two identical working lines. The first reply must take the earlier
    // one and leave the second message's line alone.
    loop().advance(1.1);
    EXPECT_EQ(log(), "> hello\n\n● Hi.\n\n> fix it\n\n● Done: fix it.\n\n> and test it\n\n✻ Working…");
    // At 3.1 s the second reply fills in its own words, not those of the first message.
    loop().advance(1);
    EXPECT_EQ(log(),
              "> hello\n\n● Hi.\n\n> fix it\n\n● Done: fix it.\n\n> and test it\n\n● Done: and test it.");
    // Return in an empty field submits nothing.
    submit("");
    // Longer than the 2 s delay, so a reply to the empty submit would have come by now.
    loop().advance(3);
    EXPECT_EQ(desktop->sent(40).size(), 2u);
}

TEST_F(ScriptedAppsTest, EditorOpensTheChatTabASecondAfterTheLinkAndStaysBehind) {
    loadDesktop("editor-reopen.json");
    ASSERT_EQ(desktop->frontPid(), 532);
    // Empty until the callback runs, so a callback that never came differs from one that reports a
    // failure. The callback writes to it by reference, so it has to outlive the loop's turn below.
    std::optional<bool> completed;
    platform::OpenConfiguration behind;
    behind.activates = false;
    platform::Workspace::openURLs({"vscode://anthropic.claude-code/open?session=abc"},
                                  "file:///Applications/Visual%20Studio%20Code.app/", behind,
                                  [&](auto app, auto error) { completed = app && !error; });
    loop().advance(0.01);
    EXPECT_EQ(completed, true);
    EXPECT_THAT(desktop->openedURLs(531), ElementsAre("vscode://anthropic.claude-code/open?session=abc"));
    EXPECT_EQ(desktop->frontPid(), 532) << "opened behind";

    // True when the strip has exactly one child and that is the reopened group. A failed read
    // counts as not shown.
    auto chatShown = [&] {
        auto kids = element("code.strip").copyAttribute("AXChildren");
        return kids.ok() && kids->asElements() && kids->asElements()->size() == 1 &&
               kids->asElements()->front() == element("code.tabs.reopened");
    };
    // Together with the 0.01 above this is 0.91 s after the link, just short of the second; the
    // next step reaches 1.11 s.
    loop().advance(0.9);
    EXPECT_FALSE(chatShown());
    loop().advance(0.2);
    EXPECT_TRUE(chatShown());
    EXPECT_EQ(desktop->text(desktop->find("code.tab.chat"), "AXTitle"), "Fix the login redirect loop");
}

TEST_F(ScriptedAppsTest, RequestsAreJournalledInOrderWhetherOrNotTheyTakeEffect) {
    loadDesktop("warp-tabs.json");
    // Held on to because the window is removed further down and is then asked to act once more
    // through this same element.
    Element window = element("warp.window");
    window.setAttribute("AXMinimized", Value::boolean(false));
    window.performAction("AXRaise");
    Element::application(521).setAttribute("AXFrontmost", Value::boolean(true));
    element("warp.input").setAttribute("AXValue", Value::text("ls"));
    // A number is no position. The request is journalled all the same, with an ellipsis where the
    // value would stand.
    element("warp.input").setAttribute("AXPosition", Value::number(3));
    auto notes = platform::RunningApplication::withProcessIdentifier(522);
    ASSERT_TRUE(notes);
    notes->hide();
    notes->unhide();
    notes->activate();
    platform::OpenConfiguration configuration;
    platform::Workspace::openApplication("file:///Applications/Warp.app/", configuration);
    // After the removal the raise can no longer take effect, yet the journal still names the
    // window by its key.
    desktop->remove(desktop->find("warp.window"));
    window.performAction("AXRaise");
    EXPECT_THAT(desktop->requests(),
                ElementsAre("set warp.window AXMinimized false", "AXRaise warp.window",
                            "set app 521 AXFrontmost true", "set warp.input AXValue ls",
                            "set warp.input AXPosition \u2026", "hide 522", "unhide 522", "activate 522",
                            "open file:///Applications/Warp.app/ activates=true", "AXRaise warp.window"));
    desktop->clearRequests();
    EXPECT_TRUE(desktop->requests().empty());
}

TEST_F(ScriptedAppsTest, TheJournalKeepsTheLatestRequests) {
    loadDesktop("warp-tabs.json");
    Element window = element("warp.window");
    // Fills the journal to its limit of 65536. The set that follows is one more, so the oldest
    // raise has to go: the size stays the same and the new entry stands last.
    for (int i = 0; i < 65536; ++i)
        window.performAction("AXRaise");
    window.setAttribute("AXMain", Value::boolean(true));
    const auto requests = desktop->requests();
    ASSERT_EQ(requests.size(), 65536u);
    EXPECT_EQ(requests.front(), "AXRaise warp.window");
    EXPECT_EQ(requests.back(), "set warp.window AXMain true");
}

TEST_F(ScriptedAppsTest, BadChordsAndOpenBehavioursAreSkippedWithALogLine) {
    // Has to exist before the JSON is read, because the lines about skipped parts are written
    // during that reading.
    platform::CapturedLog log;
    // Three chords are unusable: one has an unknown modifier, one a code beyond the 16 bits of a
    // key code (at most 65535), one no code at all. The fourth is sound as a chord; only its
    // effect, a cycle without values, is dropped. The 5 is no description of what to do on an
    // open.
    auto d = sim::Desktop::fromJSON(R"({"applications": [{"name": "T",
        "keys": [{"code": 30, "flags": ["hyper"], "do": []}, {"code": 99999, "do": []}, {"flags": []},
                 {"code": 30, "flags": ["command"], "do": [{"cycle": "w", "attribute": "AXTitle", "values": []}]}],
        "onOpenURL": 5,
        "windows": [{"id": "w", "role": "AXWindow", "title": "x"}]}]})");
    // One bad part costs only itself: the desktop is still built.
    ASSERT_TRUE(d);
    const auto lines = log.lines();
    // Exactly 3, so the chord with the bad effect must not be counted as skipped.
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& l) { return l == "desktop: a key chord of T was skipped"; }),
        3);
    EXPECT_TRUE(log.contains("desktop: what T does on an open was skipped"));
    // The logged effect has its keys in alphabetical order, not in the order written above; the
    // expected text depends on that.
    EXPECT_TRUE(
        log.contains(R"(desktop: an effect was skipped: {"attribute":"AXTitle","cycle":"w","values":[]})"));
}

} // namespace
