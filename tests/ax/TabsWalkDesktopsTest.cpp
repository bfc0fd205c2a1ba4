// The window walk, the selection test, the tab around the focused field and
// the header above it on the typical applications of tests/fixtures/desktops.

#include "ax/Tabs.h"

#include "platform/sim/Desktop.h"
#include "platform/workspace.h"
#include "support/DesktopTest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ax::Element;
using platform::ax::Value;
namespace sim = platform::sim;

class TabsWalkDesktops : public DesktopTest {
  protected:
    // Loads a fixture and turns on the web trees of Electron-style
    // applications, as the system does before it reads a chat list.
    void load(const std::string& file) {
        loadDesktop(file);
        if (HasFatalFailure()) return;
        auto front = platform::Workspace::frontmostApplication();
        ASSERT_TRUE(front) << file;
        pid = front->processIdentifier();
        app = Element::application(pid);
        app.setAttribute("AXManualAccessibility", Value::boolean(true));
        // Electron builds its tree about 2 s after the switch (the faithful variants wait that long).
        loop().advance(2.5);
        auto focusedWindow = app.copyAttribute("AXFocusedWindow");
        ASSERT_TRUE(focusedWindow.ok()) << file;
        window = *focusedWindow->asElement();
    }

    std::optional<Element> focusedElement() {
        auto focused = app.copyAttribute("AXFocusedUIElement");
        if (!focused.ok()) return std::nullopt;
        return focused->asElement();
    }

    static std::vector<std::string> labels(const std::vector<Element>& elements) {
        std::vector<std::string> names;
        for (const Element& e : elements)
            names.push_back(Tabs::label(e).value_or("?"));
        return names;
    }

    platform::Pid pid = 0;
    Element app;
    Element window;
};

TEST_F(TabsWalkDesktops, FindsTheChatsAndTheOneThatShows) {
    struct Case {
        const char* file;
        std::vector<std::string> chats;
        std::string selected;
        // The chat around the focused field, and the header above it.
        std::optional<std::string> around;
        std::optional<std::string> header;
    };
    const std::vector<Case> cases = {
        // The third tab sits in a tab group's own AXGroup inside the strip: the
        // tab test wants the strip as a radio button's parent, so it is left out.
        {"chromium.json",
         {"Pull requests · acme/tovira", "Inbox (3) - alice@example.com - Gmail"},
         "Pull requests · acme/tovira",
         "Pull requests · acme/tovira",
         std::nullopt},
        {"safari.json",
         {"Release notes – Tovira", "Accessibility – Wikipedia"},
         "Release notes – Tovira",
         "Release notes – Tovira",
         std::nullopt},
        {"terminal.json",
         {"Fix the login flow — claude", "~ — -zsh"},
         "Fix the login flow — claude",
         "Fix the login flow — claude",
         std::nullopt},
        {"iterm2.json",
         {"Fix the login flow — claude", "make — build"},
         "Fix the login flow — claude",
         "Fix the login flow — claude",
         std::nullopt},
        {"messenger.json",
         {"general", "random", "design-team", "Ana Silva"},
         "general",
         "general",
         "general"},
        // Discord's links carry no selection: the window title names the open chat.
        {"discord.json", {"frontdesk", "Ana Lima", "Design crew"}, "frontdesk", "frontdesk", "frontdesk"},
        {"assistant.json",
         {"Fix the login flow", "Quarterly plan", "Trip ideas for May"},
         "Fix the login flow",
         "Fix the login flow",
         "Fix the login flow"},
        // The terminal panel's title line stands above the terminal's input.
        {"editor.json", {"Tabs.cpp", "Place.h"}, "Tabs.cpp", "Tabs.cpp", "Claude Code"},
        // The faithful variants.
        // The faithful variants. Chrome's tab group is a header beside its tabs, so the grouped
        // tab is listed too, its " - Part of group Work" cleaned off; the headers are not tabs.
        {"chromium-real.json",
         {"Pull requests · acme/tovira", "Inbox (3) - alice@example.com - Gmail", "Roadmap - Google Docs"},
         "Pull requests · acme/tovira",
         "Pull requests · acme/tovira",
         std::nullopt},
        {"messenger-real.json",
         {"general", "random", "design-team", "Ana Silva"},
         "general",
         "general",
         "general"},
        // VS Code's ", pinned", ", preview" and the editor group are cleaned off. The editor
        // toolbar's "Split Editor" button stands highest above the terminal's input, so the
        // header band is that narrow button and no header is named.
        {"editor-real.json", {"Tabs.cpp", "Place.h"}, "Tabs.cpp", "Tabs.cpp", std::nullopt},
        // A new chat: the Recents list is empty, nothing is selected, nothing named.
        {"assistant-empty.json", {}, "", std::nullopt, std::nullopt},
        {"terminal-windows.json",
         {"Fix the login flow — claude", "~ — -zsh"},
         "Fix the login flow — claude",
         "Fix the login flow — claude",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        load(c.file);
        const auto chats = Tabs::all(window);
        EXPECT_EQ(labels(chats), c.chats);

        std::vector<Element> selected;
        for (const Element& chat : chats)
            if (Tabs::isSelected(chat)) selected.push_back(chat);
        EXPECT_EQ(labels(selected),
                  c.chats.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.selected});

        // Safari starts with nothing focused: the tab is then sought without a field.
        const auto field = focusedElement();
        const auto around = Tabs::tab(field, window);
        EXPECT_EQ(around ? Tabs::label(*around) : std::nullopt, c.around);
        EXPECT_EQ(Tabs::headerName(field, window), c.header);
        for (const Element& chat : chats)
            EXPECT_EQ(Tabs::isOpen(chat, pid, window), Tabs::label(chat) == c.selected) << *Tabs::label(chat);
    }
}

TEST_F(TabsWalkDesktops, SelectionFollowsAPressedRow) {
    // Opening another chat moves the selection (with the window or page title,
    // and the current marker where there is one) and the header above the field.
    struct Case {
        const char* file;
        const char* row;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"messenger.json", "slack.row.random", "random"},
        // Slack retitles first and marks the row 0.3 s later; 0.5 s covers both.
        {"messenger-real.json", "slack.row.random", "random"},
        {"discord.json", "discord.dm.ana", "Ana Lima"},
        {"discord.json", "discord.dm.crew", "Design crew"},
        {"assistant.json", "claude.chat.plan", "Quarterly plan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        load(c.file);
        desktop->press(desktop->find(c.row));
        loop().advance(0.5);
        std::vector<std::string> selected;
        for (const Element& chat : Tabs::all(window))
            if (Tabs::isSelected(chat)) selected.push_back(*Tabs::label(chat));
        EXPECT_EQ(selected, std::vector<std::string>{c.name});
        EXPECT_EQ(Tabs::headerName(focusedElement(), window), c.name);
    }
}

TEST_F(TabsWalkDesktops, KimiLinkIsSelectedByItsPageTitle) {
    // Kimi's window is titled "Kimi" whatever it shows; the chat page's own
    // title names the open chat. The sidebar's "New Chat" and "History" links
    // are rows of the list like the chats.
    load("kimi.json");
    desktop->press(desktop->find("kimi.work.toChat"));
    loop().advance(1);
    const auto chats = Tabs::all(window);
    EXPECT_EQ(labels(chats), (std::vector<std::string>{"New Chat", "History", "Trip ideas for May",
                                                       "Quarterly plan", "Kimi Agent"}));
    std::vector<Element> selected;
    for (const Element& chat : chats)
        if (Tabs::isSelected(chat)) selected.push_back(chat);
    EXPECT_EQ(labels(selected), std::vector<std::string>{"Trip ideas for May"});
    const auto around = Tabs::tab(desktop->element("kimi.chat.input"), window);
    EXPECT_EQ(around ? Tabs::label(*around) : std::nullopt, "Trip ideas for May");
}

} // namespace
