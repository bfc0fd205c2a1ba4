// Cleaning raw tab, row and window titles into the names the system stores and compares.

#include "ax/Tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Checks Tabs::base, which turns a raw title into its cleaned name, mostly against one table of
// raw and expected texts. baseCases() holds that table for the whole program, and two tests walk
// it: one names each failing row, the other runs six threads that count mismatches and reports
// them after the join. Two further tests use their own texts, for the order of the steps and for
// malformed UTF-8.
struct BaseCase {
    const char* why;
    std::string raw;
    std::string cleaned;
};

// Some rows pin how cuts combine. "abc\r\n\ndef" gives "abc": the CR LF pair does not end the
// line, so the cut falls at the lone line feed and the pair goes as a trailing blank. "Docs -
// Crashed - Memory usage - 80 MB" gives "Docs": once the memory segment is gone, the state word
// stands at the end and can go too.
const std::vector<BaseCase>& baseCases() {
    // Built on the first call and only read afterwards. The language runs this initialization once
    // even if several threads arrive together, as they do when the thread test runs alone.
    static const std::vector<BaseCase> cases = {
        // leading status glyphs, spinners and blanks
        {"status glyph", "✳ Fix the login flow", "Fix the login flow"},
        {"every status glyph", "◐◓◑◒✶✻✽✢·✳✦◇ Deploy", "Deploy"},
        {"braille spinner", "⠋⠙ Building", "Building"},
        {"braille range ends", "\u2800\u28FF Idle", "Idle"},
        {"glyph not at the start stays", "Fix ✳ later", "Fix ✳ later"},
        {"unicode white space leads", "\u2003\u00A0Title", "Title"},
        {"runs of blanks", "   a    b  ", "a b"},
        {"no-break spaces collapse", "a\u00A0\u00A0b", "a b"},
        // line cut
        {"first non-empty line", "\n\nStandup\nBudget", "Standup"},
        {"empty text", "", ""},
        {"line feeds only", "\n\n\n", ""},
        {"CR LF is one character", "abc\r\ndef", "abc def"},
        {"CR LF then a line feed", "abc\r\n\ndef", "abc"},
        // terminal segments with a pointer
        {"segment with a pointer", "repo — build ▸ zsh", "repo"},
        {"segment with a left pointer", "notes - a ◂ b", "notes"},
        {"pointer without blanks stays", "repo — build▸zsh", "repo — build▸zsh"},
        // messenger decorations
        {"direct message", "Standup (direct message) extra", "Standup"},
        {"group message", "Ana, Bo (group message)", "Ana, Bo"},
        {"voice channel", "general (voice channel)", "general"},
        {"forum channel with tail", "ideas (forum channel) 3 new", "ideas"},
        {"unknown channel kind stays", "x (secret channel)", "x (secret channel)"},
        {"unread messages", "Budget (has unread messages)", "Budget"},
        {"unread message", "Budget (has unread message)", "Budget"},
        {"unread prefix", "unread, Ops", "Ops"},
        {"unread prefix is case-sensitive", "Unread, Ops", "Unread, Ops"},
        {"part of group", "Team - Part of group Sales", "Team"},
        {"part of group after an em dash", "Team —Part of group Sales", "Team"},
        // editors and pins
        {"editor group", "notes.txt, Editor Group 2", "notes.txt"},
        {"pinned", "Design, pinned", "Design"},
        {"no trim after the pinned cut", "Design , pinned", "Design "},
        {"preview tab", "Place.h, preview", "Place.h"},
        {"preview tab of a second group", "Place.h, preview, Editor Group 2", "Place.h"},
        {"preview not at the end stays", "Notes, previews", "Notes, previews"},
        // "Open in … window" rows of an assistant's history
        {"open in this window with an age", "Open in this window Quarterly plan 5m", "Quarterly plan"},
        {"open in a new window", "Open in a new window Quarterly plan", "Quarterly plan"},
        {"age with a blank", "Open in this window Quarterly plan 2 d", "Quarterly plan"},
        {"age now", "Open in a new window Quarterly plan now", "Quarterly plan"},
        {"age in months", "Open in this window Plan 11mo", "Plan"},
        {"age kept without the prefix", "Quarterly plan 5m", "Quarterly plan 5m"},
        {"prefix alone", "Open in this window", ""},
        // agent state words
        {"running", "- Running refactor tests", "refactor tests"},
        {"waiting after an em dash", "— waiting refactor tests", "refactor tests"},
        {"state word in capitals", "– DONE ship it", "ship it"},
        {"failed", "-failed   retry", "retry"},
        {"other word stays", "- Pending refactor", "- Pending refactor"},
        // permission and memory segments
        {"permission and memory", "Agent - Permission requested - High memory usage - 1.2 GB", "Agent"},
        {"memory alone", "Agent - Memory usage - 512 MB", "Agent"},
        {"permission alone", "Agent — Permission requested for Bash", "Agent"},
        {"memory amount with a comma", "Agent – memory usage – 1,024 KB", "Agent"},
        {"memory before permission stays", "Agent - Memory usage - 5 MB - Permission requested",
         "Agent - Memory usage - 5 MB"},
        // a browser tab's states after its title
        {"pinned browser tab", "Inbox - Pinned", "Inbox"},
        {"pinned and playing", "Radio - Pinned - Audio playing", "Radio"},
        {"crashed under its memory", "Docs - Crashed - Memory usage - 80 MB", "Docs"},
        {"pinned with a permission request", "Maps - Pinned - Permission requested", "Maps"},
        {"network error", "News - Network error", "News"},
        {"muted after an en dash", "Radio – Pinned – Audio muted", "Radio"},
        {"recording", "Standup - Camera and microphone recording", "Standup"},
        {"sharing", "Standup - Pinned - Desktop content shared", "Standup"},
        {"in a group, pinned and playing", "Radio - Part of group Music - Pinned - Audio playing", "Radio"},
        {"a state word inside the title stays", "Pinned - Notes", "Pinned - Notes"},
        {"a longer word stays", "Release - Pinned down", "Release - Pinned down"},
        {"a state without its dash stays", "Audio playing", "Audio playing"},
        {"another language stays", "Posteingang - Angepinnt", "Posteingang - Angepinnt"},
        // canonically equivalent texts come out the same
        {"decomposed accent", "Cafe\u0301 menu", "Caf\u00e9 menu"},
        {"plain title", "Inbox (3) - mail@example.com - Gmail", "Inbox (3) - mail@example.com - Gmail"},
    };
    return cases;
}

TEST(TabsBase, CleansEveryKindOfDecoration) {
    for (const auto& c : baseCases()) {
        // EXPECT lets the loop go on after a mismatch, so one run lists each failing row. The
        // quotes make outer blanks visible.
        EXPECT_EQ(Tabs::base(c.raw), c.cleaned) << c.why << ": \"" << c.raw << "\"";
    }
}

// The first text becomes "- running unread, Ops" without its spinner, then "unread, Ops" without
// the state word, then "Ops". A cut tied to the start of the text finds nothing if it runs too
// early.
TEST(TabsBase, StepsRunInOrder) {
    // The state word only goes after the spinner in front of it went, and the unread cut only after the
    // state word went: each step works on what the one before left.
    EXPECT_EQ(Tabs::base("⠙ - running unread, Ops"), "Ops");
    // The line cut comes first, so a decoration on the second line is never looked at.
    EXPECT_EQ(Tabs::base("Design\n, pinned"), "Design");
}

TEST(TabsBase, BrokenBytesDoNotBreakTheCleaning) {
    // \xC3 opens a two-byte UTF-8 sequence and needs a byte from 80 to BF next, but \x28 is a
    // plain "(", so the sequence is malformed.
    const std::string raw = std::string("✳ Fix \xC3\x28 flow");
    const std::string cleaned = Tabs::base(raw);
    // EF BF BD is U+FFFD, the replacement character. It takes the place of the C3 alone: the "("
    // survives, and the leading glyph is still cut.
    EXPECT_EQ(cleaned, "Fix \xEF\xBF\xBD( flow");
}

TEST(TabsBase, SafeFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // One counter per thread, so no lock is needed: separate ints in a vector may be written at
    // the same time. A vector<bool> would not allow that, as its elements can share a byte.
    std::vector<int> wrong(6, 0);
    for (int t = 0; t < 6; ++t) {
        // t is copied because the loop changes it while earlier threads still run; wrong is shared
        // and outlives the workers.
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 40; ++round) {
                for (const auto& c : baseCases()) {
                    if (Tabs::base(c.raw) != c.cleaned) ++wrong[t];
                }
            }
        });
    }
    // The join must come before the counters are read: it ends the writes and makes them visible
    // to this thread.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
