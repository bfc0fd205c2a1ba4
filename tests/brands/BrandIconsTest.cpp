/*
 * Checks the path from a running application to the picture drawn for it. BrandIcons::key() turns
 * name, bundle identifier and window title into a short key, and image() turns that key into
 * pixels, from a picture file or a built-in SVG document. The kind tests and chatInTitle() work
 * from the bundle identifier and the title. Most tests walk a table of inputs and expected
 * answers. BrandIcons is used through static members, so what image() has cached or missed carries
 * over between calls, and the order of steps matters in the picture test.
 */
#include "brands/BrandIcons.h"

#include "platform/gfx/Renderer.h"
#include "platform/gfx/Svg.h"
#include "support/PackFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using platform::gfx::Image;
using Pixel = Image::Pixel;
using OptText = std::optional<std::string>;

TEST(BrandIcons, KeyFromNameBundleAndTitle) {
    PackFolder pack; // a small logo collection and glyph pack
    struct Case {
        const char* app;
        OptText bundle;
        const char* title;
        // std::nullopt means that no step found a brand, which is a valid result and not an error.
        OptText key;
    };
    const Case cases[] = {
        // Name keywords, first match wins; the ChatGPT app shows Codex when its title says so.
        {"ChatGPT", "com.openai.chat", "New chat", "openai"},
        {"ChatGPT", "com.openai.chat", "Refactor with CoDeX", "codex"},
        {"Helper", "com.openai.atlas", "codex", "codex"}, // "openai" found in the bundle identifier
        {"Antigravity", "com.google.antigravity", "Gemini", "antigravity"},
        {"Claude Codex Lab", "x.y", "", "codex"}, // codex comes before claude
        {"Moonshot", std::nullopt, "", "kimi"},
        {"djay Pro AI", "com.algoriddim.djay-iphone-free", "", "djay"},
        {"GitHub Copilot for Xcode", "com.github.copilotforxcode", "", "copilot"},
        {"Claude", std::nullopt, "", "claude"},
        {"Claude", "com.anthropic.claudefordesktop", "Claude Code", "claude"}, // not a terminal or host
        // Title keywords: only for terminals and host applications, in their order.
        {"Terminal", "com.apple.Terminal", "\u2733 Fix the login loop", "claudecode"},
        {"iTerm2", "com.googlecode.iterm2", "\u25D0 Working", "claudecode"},
        {"Ghostty", "com.mitchellh.ghostty", "CLAUDE CODE", "claudecode"},
        {"kitty", "net.kovidgoyal.kitty", "\u25C7 Ready (app)", "gemini"},
        {"WezTerm", "com.github.wez.wezterm", "codex resume", "codex"},
        {"Google Chrome", "com.google.Chrome.canary", "Claude - chat", "claude"},
        {"Safari", "com.apple.Safari", "ChatGPT", "openai"},
        {"Safari", "com.apple.Safari", "Gemini and Codex",
         "gemini"}, // no switch to codex from a title keyword
        {"Code", "COM.MICROSOFT.VSCODE", "claude code \u2014 app", "claudecode"},
        {"Zed", "dev.zed.Zed", "kimi notes", "kimi"},
        {"Alacritty", "org.alacritty", "zsh", std::nullopt},
        // The same titles elsewhere give no title key and fall through to BrowserOS and the packs.
        {"Notes", "com.apple.Notes", "\u2733 Fix the login loop", std::nullopt},
        {"Terminal", std::nullopt, "\u2733 Fix", std::nullopt}, // no identifier: no terminal
        {"BrowserOS", "org.example.agentic", "\u2733 Fix", "browseros"},
        {"Shell", "com.browseros.app", "zsh", "browseros"},
        {"Foo Browser", "com.example.fb", "", "sv:foo"},
        {"Gamma Ray", std::nullopt, "", "sv:gamma"},
        {"Bar", std::nullopt, "", "si:badge"},
        {"Unknown", "com.example.unknown", "", std::nullopt},
    };
    // EXPECT lets the loop go on after a failing row, so the application and title are printed to
    // tell which row it was.
    for (const auto& c : cases)
        EXPECT_EQ(BrandIcons::key(c.app, c.bundle, c.title), c.key) << c.app << " / " << c.title;
}

// The kind is judged from the bundle identifier alone, whatever its letter case. A missing
// identifier and an empty one both belong to no kind.
TEST(BrandIcons, ApplicationKinds) {
    struct Case {
        OptText bundle;
        // Four separate flags and not one enum, since kinds can overlap: the Warp row expects both
        // terminal and warp.
        bool terminal, browser, messenger, warp;
    };
    const Case cases[] = {
        {std::nullopt, false, false, false, false},
        {"", false, false, false, false},
        {"com.apple.Terminal", true, false, false, false},
        {"COM.GOOGLECODE.ITERM2", true, false, false, false},
        {"com.mitchellh.ghostty", true, false, false, false},
        {"net.kovidgoyal.kitty", true, false, false, false},
        {"org.alacritty", true, false, false, false},
        {"com.github.wez.wezterm", true, false, false, false},
        {"dev.warp.Warp-Stable", true, false, false, true}, // any text after a prefix
        {"com.apple.Safari", false, true, false, false},
        {"com.apple.SafariTechnologyPreview", false, true, false, false},
        {"company.thebrowser.Browser", false, true, false, false},
        {"app.zen-browser.zen", false, true, false, false},
        {"com.kagi.kagimacOS", false, true, false, false},
        {"com.microsoft.VSCodeInsiders", false, false, false, false}, // a host, not a browser
        {"dev.zed.Zed", false, false, false, false},
        {"com.tinyspeck.slackmacgap", false, false, true, false},
        {"COM.HNC.DISCORD", false, false, true, false},
        {"com.apple.MobileSMS", false, false, true, false},
        {"com.tinyspeck.slackmacgap.helper", false, false, false, false}, // messengers match whole
        {"org.telegram", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle.value_or("<none>"));
        EXPECT_EQ(BrandIcons::isTerminal(c.bundle), c.terminal);
        EXPECT_EQ(BrandIcons::isBrowser(c.bundle), c.browser);
        EXPECT_EQ(BrandIcons::isMessenger(c.bundle), c.messenger);
        EXPECT_EQ(BrandIcons::isWarp(c.bundle), c.warp);
    }
}

// Chromium browsers are a subset of the browsers: Safari, Kagi and Zen count as browsers in the
// test above but must give false here.
TEST(BrandIcons, BrowsersBuiltOnChromium) {
    const std::pair<OptText, bool> cases[] = {
        {"com.google.Chrome", true},          {"com.google.Chrome.canary", true},
        {"com.brave.Browser", true},          {"company.thebrowser.Browser", true},
        {"com.microsoft.edgemac", true},      {"com.operasoftware.Opera", true},
        {"com.vivaldi.Vivaldi", true},        {"com.browseros.BrowserOS", true},
        {"com.apple.Safari", false},          {"org.mozilla.firefox", false},
        {"com.kagi.kagimacOS", false},        {"app.zen-browser.zen", false},
        {"com.tinyspeck.slackmacgap", false}, {std::nullopt, false},
    };
    for (const auto& [bundle, chromium] : cases) {
        SCOPED_TRACE(bundle.value_or("<none>"));
        EXPECT_EQ(BrandIcons::isChromium(bundle), chromium);
        // Reads as "chromium implies browser". Rows that expect false pass without asking, so
        // Slack, which is no browser, can stand in the same table.
        EXPECT_TRUE(!chromium || BrandIcons::isBrowser(bundle));
    }
}

// Three outcomes must stay apart: a name, an empty name when the title has the right form but
// nothing in the name's place, and std::nullopt when the form or the application does not fit. For
// "@@bob - Discord" the suffix goes first, then a single leading "@", which leaves "@bob". With
// nothing before the suffix, Discord gives an empty name but Kimi gives none.
TEST(BrandIcons, ChatNameFromMessengerTitles) {
    // The title rules belong to one application each: the last rows give a Discord title to Safari
    // and a Slack title to Discord, and expect no name.
    const OptText slack = "com.tinyspeck.slackmacgap", kimi = "com.moonshot.kimichat",
                  discord = "com.hnc.discord";
    struct Case {
        const char* title;
        OptText bundle;
        OptText name;
    };
    const Case cases[] = {
        {"general (Channel) - Acme - Slack", slack, "general"},
        {"alice (DM) - Acme - Slack", "COM.TINYSPECK.SLACKMACGAP", "alice"},
        {"team (Group DM) - x (Channel) - Acme - Slack", slack, "team"}, // the first marker ends the name
        {"secret (Private channel) - Acme - Slack", slack, "secret"},
        {" (Channel) - Acme - Slack", slack, ""},
        {"general - Acme - Slack", slack, std::nullopt},           // no marker
        {"general (channel) - Acme - Slack", slack, std::nullopt}, // markers are case-sensitive
        {"general (Channel) - Acme", slack, std::nullopt},         // no suffix
        {"Project plan - Kimi", kimi, "Project plan"},
        {"x - Kimi", kimi, "x"},
        {" - Kimi", kimi, std::nullopt},
        {"\U0001F469\u200D\U0001F469\u200D\U0001F467 - Kimi", kimi,
         "\U0001F469\u200D\U0001F469\u200D\U0001F467"},
        // U+0600 joins the blank after it into one character, so the title does not end in " - Kimi".
        {"\u0600 - Kimi", kimi, std::nullopt},
        {"Chat - Kimi ", kimi, std::nullopt},
        {"@alice - Discord", discord, "alice"},
        {"@@bob - Discord", discord, "@bob"},
        {"#general | Guild - Discord", discord, "#general | Guild"},
        {" - Discord", discord, ""},
        {"@ - Discord", discord, ""},
        {"alice - discord", discord, std::nullopt},
        {"@alice - Discord", "com.apple.Safari", std::nullopt},
        {"@alice - Discord", std::nullopt, std::nullopt},
        {"general (Channel) - Acme - Slack", discord, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrandIcons::chatInTitle(c.title, c.bundle), c.name)
            << c.title << " / " << c.bundle.value_or("-");
}

TEST(BrandIcons, DocumentTablesKeepTheirFrame) {
    // The exact sizes make adding or removing a document a deliberate change here too. ASSERT
    // stops the test, as the loops below would otherwise pass over an empty table.
    ASSERT_EQ(BrandIcons::svg.size(), 9u);
    ASSERT_EQ(BrandIcons::colorSVG.size(), 6u);
    for (const auto& [key, doc] : BrandIcons::svg) {
        SCOPED_TRACE(std::string(key));
        // Cuts out the root tag, so that an attribute on an inner shape cannot satisfy the checks.
        // Without any '>' the sum npos + 1 wraps to 0, the root is empty and the next two checks
        // fail.
        std::string root(doc.substr(0, doc.find('>') + 1));
        // Set on the root, the fill rule and the colour are inherited by the shapes inside, which
        // is how one colour can fill the whole picture.
        EXPECT_NE(root.find(R"(fill-rule="evenodd")"), std::string::npos);
        EXPECT_NE(root.find(R"(fill="currentColor")"), std::string::npos);
        // Equal first and last positions rule out a second use. Two npos results would be equal as
        // well, so the check on the root above is what rules out zero uses.
        EXPECT_EQ(doc.find("currentColor"), doc.rfind("currentColor")); // exactly once
        // The extra parentheses keep the macro from taking the comma inside the braces as an
        // argument separator.
        EXPECT_EQ(platform::gfx::svg::intrinsicSize(doc), (platform::gfx::Size{64, 64}));
        EXPECT_TRUE(BrandIcons::agents.contains(key));
        // One-colour documents are drawn only for the keys with a colour of their own.
        if (!BrandIcons::colorSVG.contains(key)) {
            // Such a key has only "currentColor" to draw with, so without an entry in fills there
            // would be no colour to put in its place.
            EXPECT_TRUE(BrandIcons::fills.contains(key));
        }
    }
    for (const auto& [key, doc] : BrandIcons::colorSVG) {
        SCOPED_TRACE(std::string(key));
        // A full-colour document brings its own colours, and no placeholder may be left in it
        // waiting for a fill.
        EXPECT_EQ(doc.find("currentColor"), std::string_view::npos);
        EXPECT_EQ(platform::gfx::svg::intrinsicSize(doc), (platform::gfx::Size{64, 64}));
    }
    // The table goes by key, not by title text: key() answers "claudecode" for a "claude code"
    // title. And not all keys are agents, as "djay" shows.
    EXPECT_FALSE(BrandIcons::agents.contains("claude code"));
    EXPECT_FALSE(BrandIcons::agents.contains("djay"));
}

// The steps below depend on their order, because hits and pack misses are remembered: a file
// written after the first lookup tells whether the miss was kept.
TEST(BrandIcons, PicturesResolveOncePerKey) {
    PackFolder pack;
    // "claudecode" shows the "claude" picture, from the bundle's Marks folder, cached once.
    EXPECT_EQ(BrandIcons::art("claudecode"), "claude");
    EXPECT_EQ(BrandIcons::art("codex"), "codex");
    auto claude = BrandIcons::image("claude");
    ASSERT_TRUE(claude);
    // A width of 16 tells that the picture file was used, since the built-in documents measure 64.
    EXPECT_EQ(claude->pixelWidth(), 16);
    EXPECT_EQ(claude->pixel(8, 8), (Pixel{0xD9, 0x77, 0x57, 255}));
    auto code = BrandIcons::image("claudecode");
    ASSERT_TRUE(code);
    // Shared pixels, not merely equal ones, prove that both keys lead to one cached picture.
    EXPECT_TRUE(code->sharesPixelsWith(*claude));

    // Without a Marks picture: the one-colour document in the key's fill, or the full-colour one.
    auto openai = BrandIcons::image("openai");
    ASSERT_TRUE(openai);
    EXPECT_EQ(openai->size(), (platform::gfx::Size{64, 64}));
    EXPECT_EQ(openai->pixel(128, 40), (Pixel{0x19, 0xC3, 0x7D, 255})); // the hexagon ring
    // Only alpha is compared, as the colour of a fully transparent pixel means nothing. Size is in
    // points but positions are in pixels: with the middle at 128, the 64 points span 256 pixels,
    // four to a point.
    EXPECT_EQ(openai->pixel(128, 128).a, 0);                           // its hollow middle
    auto cursor = BrandIcons::image("cursor");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->pixel(128, 40), (Pixel{255, 255, 255, 255}));
    auto codex = BrandIcons::image("codex");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->pixel(53, 128), (Pixel{0x7A, 0x9D, 0xFF, 255}));

    // Pack keys: a hit, and a miss that is remembered even after the file appears.
    auto foo = BrandIcons::image("sv:foo");
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->pixel(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(BrandIcons::image("si:badge"));
    // This lookup has to come before the file is written below, or there would be no miss to
    // remember.
    EXPECT_FALSE(BrandIcons::image("sv:ghost"));
    EXPECT_FALSE(BrandIcons::image("si:nope"));
    pack.writePNG("SVGL/ghost.png", solidImage(4, 4, {0, 0, 255, 255}));
    SVGLogos::resetForTesting(); // even with the collection's own cache gone
    // The file exists and the collection has forgotten its answer, so the refusal can only come
    // from the miss kept by BrandIcons itself.
    EXPECT_FALSE(BrandIcons::image("sv:ghost"));

    // A plain key nobody knows is looked up again on every call.
    EXPECT_FALSE(BrandIcons::image("zzz"));
    pack.writePNG("Marks/zzz.png", solidImage(4, 4, {0, 255, 0, 255}));
    auto zzz = BrandIcons::image("zzz");
    ASSERT_TRUE(zzz);
    EXPECT_EQ(zzz->pixel(1, 1), (Pixel{0, 255, 0, 255}));

    // Keys that are no plain names never reach the file system.
    pack.writePNG("Marks/Odd.png", solidImage(4, 4, {0, 255, 0, 255}));
    // Files for the first two keys do exist by now, so it is the form of the key, and not a
    // missing file, that makes image() refuse them.
    for (const char* bad : {"../Marks/zzz", "Odd", "a/b", ""})
        EXPECT_FALSE(BrandIcons::image(bad)) << bad;
}

// Leaves a strip of pictures for a person to look at. The checks themselves only cover that the
// pictures exist and that the strip can be written and read back.
TEST(BrandIcons, RenderedBrandPicturesForLooking) {
    PackFolder pack;
    std::vector<std::string> keys;
    for (const auto& [key, doc] : BrandIcons::svg)
        keys.emplace_back(key);
    // Keys with both kinds of document are already in the list, so each brand appears once on the
    // strip.
    for (const auto& [key, doc] : BrandIcons::colorSVG)
        if (!BrandIcons::svg.contains(key)) keys.emplace_back(key);
    keys.insert(keys.end(), {"sv:foo", "si:badge", "si:plain"});
    platform::gfx::DisplayList sheet;
    // The list of keys must be complete here, since the width is fixed from its length: 48 points
    // for each picture.
    sheet.size = {48.0 * keys.size(), 48};
    // Added first so that the pictures lie over it. The dark grey is needed to see white ones such
    // as "cursor".
    sheet.add(platform::gfx::Node::rect({0, 0, sheet.size.width, 48}, {platform::gfx::Color::white(0.16)}));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto picture = BrandIcons::image(keys[i]);
        ASSERT_TRUE(picture) << keys[i];
        // A 32 point picture set in by 8 has an even margin in its 48 point cell: number 2 starts
        // at 48 * 2 + 8 = 104 and ends at 136, within the cell from 96 to 144.
        sheet.add(platform::gfx::Node::image({48.0 * i + 8, 8, 32, 32}, *picture, keys[i]));
    }
    auto dir = std::filesystem::path(TOVIRA_TEST_OUTPUT) / "gfx";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(BrandIcons::image("openai")->writePNG((dir / "brand-openai.png").string()));
    // ASSERT keeps the read below from accepting a strip left by an earlier run when this one
    // could not be drawn.
    ASSERT_TRUE(platform::gfx::renderPNG(sheet, (dir / "brand-pictures.png").string(), 2));
    EXPECT_TRUE(Image::read((dir / "brand-pictures.png").string()));
}
