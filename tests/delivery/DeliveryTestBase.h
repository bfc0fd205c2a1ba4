/*
 * Records the keys a background application receives and runs delivery tasks on virtual time.
 * SetUp() adds Chat, then Browser, brings Browser to the front and hooks Chat's keys, which land
 * in `received` with their virtual times. A test then hands a task to run() and looks at
 * keyDowns() or inputValue(). A derived SetUp() has to call this one first.
 */
#pragma once
// A simulated desktop with a chat application in the background (its input
// focused) and a browser in front, for the delivery primitives and checks.

#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/loop/Task.h"
#include "support/DesktopTest.h"

class DeliveryTest : public DesktopTest {
  protected:
    // One key event as the chat application received it.
    struct Received {
        double at;
        platform::events::Type type;
        std::uint16_t key;
        platform::events::Flags flags;
        std::u16string text;
        std::optional<platform::events::SourceState> source;
    };

    void SetUp() override {
        DesktopTest::SetUp();
        platform::sim::AppDescription chat;
        chat.name = "Chat";
        chat.bundleID = "com.example.chat";
        chat.focused = "input";
        chat.windows.push_back(
            platform::sim::node("AXWindow")
                .id("chatWindow")
                .frame(0, 0, 600, 400)
                .child(platform::sim::node("AXTextArea").id("input").frame(10, 300, 580, 80)));
        chatPid = desktop->addApp(chat);
        platform::sim::AppDescription browser;
        browser.name = "Browser";
        browser.bundleID = "com.example.browser";
        browser.windows.push_back(platform::sim::node("AXWindow").id("browserWindow").frame(0, 0, 900, 700));
        browserPid = desktop->addApp(browser);
        desktop->activate(browserPid);
        // Work left over from the launches and the activation runs before the hook is in place, so
        // it adds nothing to `received`.
        loop().drain();
        desktop->setKeyHook(chatPid, [this](platform::sim::Desktop&, const platform::events::Event& e) {
            received.push_back(
                {elapsed(), e.type(), e.keyCode(), e.flags(), e.unicodeString(), e.sourceState()});
            // False lets the event go on to the input, so typed text also shows up in
            // inputValue().
            return false;
        });
    }

    // Runs a task to its end on the virtual clock; the virtual seconds it took.
    template <class T> double run(platform::Task<T>& task, double limit = 30) {
        // The clock moves in steps of 0.5 ms, but finishTime() notes the end as the task
        // completes, so the result is not rounded to a step. A task still unfinished at `limit`
        // fails the expectation and yields 0.
        const double start = elapsed();
        double end = start;
        auto watch = finishTime(task, &end);
        while (!task.isDone() && elapsed() - start < limit)
            loop().advance(0.0005);
        loop().drain();
        EXPECT_TRUE(task.isDone());
        return end - start;
    }
    // Takes a copy that shares the work of the caller's task, which run() keeps asking whether it
    // is done.
    template <class T> static platform::Task<> finishTime(platform::Task<T> task, double* end) {
        co_await task;
        *end = elapsed();
    }

    std::string inputValue() {
        auto r = element("input").copyAttribute("AXValue");
        return r.ok() ? r->asText().value_or("<not text>") : "<error>";
    }

    std::vector<Received> keyDowns() const {
        std::vector<Received> out;
        for (const auto& r : received)
            if (r.type == platform::events::Type::keyDown) out.push_back(r);
        return out;
    }

    platform::Pid chatPid = 0, browserPid = 0;
    std::vector<Received> received;
};
