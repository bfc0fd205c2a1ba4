// Delivery into a chat input on the simulated desktop: the background path,
// the forward path with the focus going back, the plain path, the refusals,
// only-if-empty and pictures.

#include <algorithm>

#include "delivery/PasteRedirect.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/sim/Pasteboard.h"
#include "platform/workspace.h"
#include "support/PlaceDesktopTest.h"

namespace sim = platform::sim;

namespace {

// Drives deliveries into a simulated chat that starts behind a browser and judges them by what the
// chat received, which application was in front and what was logged. A test calls addChat first,
// because the places are built from the pid and bundle ID it stores, and then hands the delivery's
// task to run. run moves the virtual clock on in 1 ms steps and records changes of the front
// application in fronts, so an empty fronts means that the chat was not seen coming forward.
class PasteRedirectTest : public PlaceDesktopTest {
  protected:
    void SetUp() override {
        PlaceDesktopTest::SetUp();
        // One test writes a preference, so the standard defaults are replaced by in-memory ones
        // before a delivery can read them.
        platform::Defaults::useInMemoryStandardForTesting();
        sim::AppDescription browser;
        browser.name = "Browser";
        browser.bundleID = "com.example.browser";
        browser.windows.push_back(
            sim::node("AXWindow").id("browserWindow").title("Browser").frame(0, 0, 900, 700));
        browserPid = desktop->addApp(browser);
    }
    void TearDown() override {
        // Without this, the list that one test sets could make com.example.chat a quiet
        // application in a later test that expects the forward path.
        platform::Defaults::standard().remove(PasteRedirect::extraQuietKey);
        PlaceDesktopTest::TearDown();
    }

    // A chat application with one window and its input (focused unless
    // `withField` is false), behind the browser.
    void addChat(const std::string& bundleID, bool withField = true, const std::string& draft = "",
                 std::optional<platform::ax::Error> manualAnswer = std::nullopt,
                 std::optional<sim::NodeDescription> cover = std::nullopt) {
        sim::AppDescription chat;
        chat.name = "Chat";
        chat.bundleID = bundleID;
        // An error here is the application's answer when a delivery sets its accessibility switch,
        // which leads to the plain path. Without one the set is accepted.
        chat.gateSetError = manualAnswer;
        auto window = sim::node("AXWindow").id("chatWindow").title("Chat").frame(0, 0, 600, 400);
        if (withField) {
            // The frame has fractions on purpose: the background test expects 10,300 580x80 in the
            // log, so 10.7 and 580.5 must be cut down, where rounding would give 11 and 581.
            window.child(sim::node("AXTextArea")
                             .id("input")
                             .description("Message")
                             .value(draft)
                             .frame(10.7, 300, 580.5, 80));
            chat.focused = "input";
        } else {
            // The window still has content, so a delivery finds something to look through but no
            // input in it.
            window.child(sim::node("AXStaticText").value(std::string("hello")));
        }
        if (cover) window.child(*cover);
        chat.windows.push_back(std::move(window));
        chatPid = desktop->addApp(chat);
        chatBundle = bundleID;
        // run takes the browser as the front application at the start, so it must be in front
        // again after the chat was added.
        desktop->activate(browserPid);
        loop().drain();
    }

    // Needs addChat to have run with the same withField, since the input exists only then. With
    // false the place has a window but no field, and the delivery must find the input itself.
    Place chatPlace(bool withField = true) {
        Place place(chatPid, "Chat", chatBundle, {}, element("chatWindow"), "Chat");
        if (withField) place.field = element("input");
        return place;
    }
    // Passed to deliver as the place that gets the focus back once the chat is done.
    Place browserPlace() {
        return Place(browserPid, "Browser", std::string("com.example.browser"), {}, element("browserWindow"),
                     "Browser");
    }

    // Runs a delivery to its end on the virtual clock, noting when the front
    // application changed (the browser was in front when it started; the task
    // has already run up to its first wait).
    bool run(platform::Task<Delivered> task, double limit = 30) {
        const double start = elapsed();
        platform::Pid front = browserPid;
        fronts.clear();
        // Catches a switch made before the first wait. The virtual clock has not advanced since
        // then, so the time noted is still exact.
        if (desktop->frontPid() != front) {
            front = desktop->frontPid();
            fronts.push_back({elapsed(), front});
        }
        // The limit is in virtual seconds, so a delivery that hangs ends the loop after about
        // 30000 steps without a real wait of 30 s.
        while (!task.isDone() && elapsed() - start < limit) {
            loop().advance(0.001);
            if (desktop->frontPid() != front) {
                front = desktop->frontPid();
                fronts.push_back({elapsed(), front});
            }
        }
        loop().drain();
        EXPECT_TRUE(task.isDone());
        // The result is read only from a finished task. An unfinished one has already failed the
        // expectation above and counts as not reached.
        return task.isDone() && task.result().reached;
    }
    // Reads the input afresh through accessibility. The two markers keep a failed read and a value
    // that is not text apart from an input that is merely empty.
    std::string inputValue() {
        auto r = element("input").copyAttribute("AXValue");
        return r.ok() ? r->asText().value_or("<not text>") : "<error>";
    }
    // Matches by substring over the recorded requests, so a false result rules out longer requests
    // that contain the words too.
    bool anyRequestFor(const std::string& what) {
        const auto all = desktop->requests();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& r) { return r.find(what) != r.npos; });
    }

    struct FrontChange {
        // Virtual seconds on the scale of elapsed(), accurate to one step of run.
        double at;
        platform::Pid pid;
    };
    platform::Pid browserPid = 0, chatPid = 0;
    std::string chatBundle;
    // Cleared at the start of run, so after two deliveries it describes the second alone.
    std::vector<FrontChange> fronts;
    // Collects lines over the whole test; a test with two deliveries clears it in between so that
    // a line from the first cannot satisfy the second.
    platform::CapturedLog log;
};

TEST_F(PasteRedirectTest, BackgroundPathTypesWhileTheAppStaysBehind) {
    addChat("com.openai.chat");
    // The fixed waits listed at the end add up to 1.063 s, so the bound of 1.3 s leaves about 0.24
    // s for typing.
    const double start = elapsed();
    EXPECT_TRUE(run(PasteRedirect::deliver("hello there", chatPlace(), true, browserPlace())));
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"hello there"});
    EXPECT_TRUE(fronts.empty()) << "the chat came forward";
    EXPECT_EQ(desktop->frontPid(), browserPid);
    EXPECT_FALSE(anyRequestFor("activate"));
    const auto lines = log.lines();
    // A line that was not logged gives lines.size(), which is why both positions are asserted to
    // be below it before they are compared.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto decided = at("deliver to Chat chromium=false field=true submit=true");
    const auto typed =
        at("deliver: typed in the background, the app stays behind; field AXTextArea Message 10,300 580x80, "
           "app focus AXTextArea 10,300");
    ASSERT_LT(decided, static_cast<long>(lines.size()));
    ASSERT_LT(typed, static_cast<long>(lines.size()));
    EXPECT_LT(decided, typed);
    EXPECT_TRUE(log.contains("deliver: words seen in the field afterwards: yes"));
    // The log must not carry the user's words, so even the first word of the text may not turn up
    // in it.
    for (const auto& line : lines)
        EXPECT_EQ(line.find("hello"), std::string::npos) << line;
    // 0.06 s, typing, 0.25 s, 250 + 3 ms before Return, 0.5 s after it.
    EXPECT_LT(elapsed() - start, 1.3);
}

TEST_F(PasteRedirectTest, ExtraQuietNamesFurtherBackgroundApps) {
    // behind tells whether the application may be typed into without coming forward. One bundle ID
    // passes without extras, others need an entry in extra, and both comparisons are exact, down
    // to the case of letters.
    struct Case {
        std::string bundleID;
        std::vector<std::string> extra;
        bool behind;
    } cases[] = {
        {"com.example.chat", {}, false},
        {"com.example.chat", {"com.example.chat"}, true},
        {"com.openai.chat", {}, true},
        {"COM.OPENAI.CHAT", {}, false}, // case matters
        {"com.example.chat", {"COM.EXAMPLE.CHAT"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PasteRedirect::quietApp(c.bundleID, c.extra), c.behind) << c.bundleID;
    }
    // An application without a bundle ID does not become quiet just because the extra list has an
    // entry.
    EXPECT_FALSE(PasteRedirect::quietApp(std::nullopt, {"x"}));
    EXPECT_TRUE(PasteRedirect::quietApp(std::nullopt, {""}));

    // The first case above shows that this bundle ID is not quiet by itself, so staying behind
    // here proves that deliver reads the preference.
    platform::Defaults::standard().setStrings(PasteRedirect::extraQuietKey, {"com.example.chat"});
    addChat("com.example.chat");
    EXPECT_TRUE(run(PasteRedirect::deliver("hi", chatPlace(), false, browserPlace())));
    EXPECT_EQ(inputValue(), "hi");
    EXPECT_TRUE(fronts.empty());
    // Submit is false: the words stay in the input and no Return sends them.
    EXPECT_TRUE(desktop->sent(chatPid).empty());
}

TEST_F(PasteRedirectTest, ForwardPathGivesTheFocusBackAfterTheLastStep) {
    addChat("com.example.chat"); // not quiet; takes "AXManualAccessibility"
    // Stays negative if no plain Return arrives, which the assertion further down catches before
    // the difference is taken.
    double returnAt = -1;
    // Notes only a Return without modifiers, the one that submits; a line break arrives as
    // Shift+Return and must not be taken for it.
    desktop->setKeyHook(chatPid, [&](sim::Desktop&, const platform::events::Event& e) {
        if (e.type() == platform::events::Type::keyDown && e.keyCode() == platform::events::key::returnKey &&
            e.flags() == 0)
            returnAt = elapsed();
        // False leaves the key to the chat, which still has to submit the words.
        return false;
    });
    EXPECT_TRUE(run(PasteRedirect::deliver("hello forward", chatPlace(), true, browserPlace())));
    EXPECT_TRUE(log.contains("deliver to Chat chromium=true field=true submit=true"));
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"hello forward"});
    // Exactly two changes: the chat comes forward once and the browser returns once. More would
    // mean that the focus flickered between them.
    ASSERT_EQ(fronts.size(), 2u);
    EXPECT_EQ(fronts[0].pid, chatPid);
    // run sees this change up to 1 ms late, which the tolerance of 3 ms on the time difference
    // allows for.
    EXPECT_EQ(fronts[1].pid, browserPid);
    ASSERT_GT(returnAt, 0);
    // Return, 0.5 s, then 0.15 s before the focus goes back.
    EXPECT_NEAR(fronts[1].at - returnAt, 0.65, 0.003);
}

// Coming forward does not help if the window has no input: the delivery reports failure, types
// nothing and still hands the focus back.
TEST_F(PasteRedirectTest, ForwardPathWithoutAFieldGivesTheFocusBackAtOnce) {
    addChat("com.example.chat", false);
    EXPECT_FALSE(run(PasteRedirect::deliver("words", chatPlace(false), true, browserPlace())));
    EXPECT_TRUE(log.contains("deliver: the app's keyboard focus is in another input, nothing typed"));
    // No focus request may be recorded, as there is no input that the delivery could rightly
    // focus.
    EXPECT_FALSE(anyRequestFor("AXFocused"));
    EXPECT_EQ(desktop->frontPid(), browserPid);
    EXPECT_TRUE(desktop->sent(chatPid).empty());
}

TEST_F(PasteRedirectTest, MessengerPinWithoutAChatIsRefused) {
    addChat("ru.keepcoder.Telegram");
    // Drops what the setup recorded, so that the empty list below speaks for the delivery alone.
    desktop->clearRequests();
    // Compared again afterwards: the refusal must come before the application is asked anything,
    // reads included.
    const auto calls = desktop->calls(chatPid);
    EXPECT_FALSE(run(PasteRedirect::deliver("words", chatPlace(), true, browserPlace())));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"deliver: Chat pin names no chat, nothing typed"});
    EXPECT_TRUE(desktop->requests().empty());
    EXPECT_EQ(desktop->calls(chatPid), calls);
    EXPECT_EQ(inputValue(), "");
}

TEST_F(PasteRedirectTest, OnlyIfEmptyIntoADraftSendsNothing) {
    addChat("com.example.chat", true, "my draft");
    // The last argument asks for submission only if the input was empty. The result is still
    // reached, although nothing is sent, because the delivery got to the input and left it as it
    // was.
    EXPECT_TRUE(run(PasteRedirect::deliver("/compact", chatPlace(), true, browserPlace(), {}, true)));
    EXPECT_TRUE(desktop->sent(chatPid).empty());
    EXPECT_EQ(inputValue(), "my draft"); // the typed words erased, the draft kept
    // The check follows the typing: 8 characters of draft and 8 of the command make 16, not the 8
    // expected, so the typed words are taken out again instead of being submitted.
    EXPECT_TRUE(
        log.contains("deliver: the input does not hold the words alone (16 characters, the words among "
                     "them), nothing sent"));
    EXPECT_EQ(desktop->frontPid(), browserPid);
    ASSERT_EQ(fronts.size(), 2u);
}

TEST_F(PasteRedirectTest, OnlyIfEmptyIntoAnEmptyInputSubmits) {
    addChat("com.openai.chat"); // quiet, yet only-if-empty goes forward
    // The input holds just the command after typing, so Return follows. Without a place to go back
    // to, the chat is left in front.
    EXPECT_TRUE(run(PasteRedirect::deliver("/compact", chatPlace(), true, std::nullopt, {}, true)));
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"/compact"});
    EXPECT_TRUE(log.contains("deliver to Chat chromium=true field=true submit=true"));
    EXPECT_EQ(desktop->frontPid(), chatPid); // no back: the focus stays
}

TEST_F(PasteRedirectTest, AnAppRefusingManualAccessibilityTakesThePlainPath) {
    addChat("com.example.chat", true, "", platform::ax::Error::attributeUnsupported);
    // Only-if-empty depends on reading the input back. Where that cannot be relied on, the
    // delivery refuses before typing rather than risk submitting a draft.
    EXPECT_FALSE(run(PasteRedirect::deliver("/rename x", chatPlace(), true, browserPlace(), {}, true)));
    EXPECT_TRUE(log.contains("deliver: this input cannot be checked, nothing typed"));
    EXPECT_EQ(inputValue(), "");

    log.clear();
    // The same application accepts ordinary words, since nothing has to be checked first, and it
    // stays behind while they are typed.
    EXPECT_TRUE(run(PasteRedirect::deliver("plain words", chatPlace(), true, browserPlace())));
    EXPECT_TRUE(log.contains("deliver to Chat chromium=false field=true submit=true"));
    EXPECT_EQ(desktop->sent(chatPid), std::vector<std::string>{"plain words"});
    EXPECT_TRUE(fronts.empty());
}

TEST_F(PasteRedirectTest, PicturesGoForwardAndArePastedBeforeTheWords) {
    addChat("com.openai.chat");
    auto picture = *platform::gfx::Image::bitmap(4, 4);
    // Pictures send even a quiet application down the forward path. With submit false the words
    // remain in the input, where they can be compared.
    EXPECT_TRUE(run(PasteRedirect::deliver("look", chatPlace(), false, browserPlace(), {picture, picture})));
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 2u);
    EXPECT_EQ(inputValue(), "look");
    EXPECT_TRUE(log.contains("picture pasted (attempt 1)"));
    EXPECT_TRUE(log.contains("deliver to Chat chromium=true field=true submit=false"));
    EXPECT_EQ(desktop->frontPid(), browserPid);
}

TEST_F(PasteRedirectTest, APictureThePasteboardWouldNotTakeIsHandedBack) {
    addChat("com.openai.chat");
    // The sizes differ so that the width of 6 identifies which picture came back.
    const auto taken = *platform::gfx::Image::bitmap(4, 4), refused = *platform::gfx::Image::bitmap(6, 6);
    // Another application writes to the pasteboard while the second picture is written (from 1.3 s).
    platform::RunLoop::TimerId writer = 0;
    // By then the first picture has gone in. From there a write every 0.03 s falls within the 0.08
    // s between writing a picture and checking it, so no attempt at the second one can hold.
    loop().addTimer(1.3, false, [this, &writer] {
        writer = loop().addTimer(0.03, true, [this] { desktop->pasteboard()->copyText("busy"); });
    });
    // Kept in a variable because the list of unpasted pictures is read from the result after run
    // has ended.
    auto delivery = PasteRedirect::deliver("look", chatPlace(), false, browserPlace(), {taken, refused});
    // A picture that could not be pasted does not fail the delivery: the words still go in, and
    // the caller learns of the loss from unpasted.
    EXPECT_TRUE(run(delivery));
    // The timer repeats, so it would go on overwriting the pasteboard if it were not cancelled.
    loop().cancel(writer);
    EXPECT_EQ(desktop->pastedPictures(chatPid).size(), 1u);
    EXPECT_EQ(inputValue(), "look");
    ASSERT_EQ(delivery.result().unpasted.size(), 1u);
    EXPECT_EQ(delivery.result().unpasted[0].pixelWidth(), 6);
}

TEST_F(PasteRedirectTest, BackgroundInputMissingEndsWithItsLine) {
    // A quiet application is not brought forward as a second try when its input is missing.
    addChat("com.openai.chat", false);
    EXPECT_FALSE(run(PasteRedirect::deliver("words", chatPlace(false), true, browserPlace())));
    EXPECT_TRUE(log.contains("deliver: the chat's input is not found behind, nothing typed"));
    EXPECT_TRUE(fronts.empty());
}

TEST_F(PasteRedirectTest, BackgroundInputUnderADialogIsLeftAlone) {
    // The sheet spans 100 to 400 both ways and the input 10.7 to 591.2 by 300 to 380, so they
    // overlap. The input is known and focused, yet the sheet alone must stop the typing.
    addChat("com.openai.chat", true, "", std::nullopt,
            sim::node("AXSheet").id("sheet").frame(100, 100, 300, 300));
    EXPECT_FALSE(run(PasteRedirect::deliver("words", chatPlace(), true, browserPlace())));
    EXPECT_TRUE(log.contains("deliver: a dialog covers the chat's input, nothing typed"));
    EXPECT_EQ(inputValue(), "");
    EXPECT_TRUE(fronts.empty());
}

} // namespace
