/*
 * Checks which picture and key a mark gets, and where that picture lands in an 18-point square.
 * ChatMark starts from a live place and PendingMark from a saved one; both choose among brand
 * artwork, site icons and the application's icon and return a MarkPicture. Its key names the entry
 * for optical scaling and for hand corrections, so it matters even where two marks show the same
 * image. The last tests follow the picture through its view and the layout, the fixture's logo
 * collection supplying the pack brand and the corrections.
 */
#include "views/ChatMark.h"
#include "views/PendingMark.h"

#include "brands/BrandIcons.h"
#include "brands/OpticalMass.h"
#include "platform/defaults.h"
#include "platform/gfx/Renderer.h"
#include "platform/ui/Layout.h"
#include "support/DesktopTest.h"
#include "support/PackFolder.h"

#include <gtest/gtest.h>

using platform::gfx::Image;
using platform::gfx::Rect;
using platform::ui::Layout;
using OptText = std::optional<std::string>;

namespace {

// A picture that is easy to tell apart by its size and colour.
Image picture(int side, std::uint8_t red) {
    return solidImage(side, side, {red, 0, 0, 255});
}

Place livePlace(std::string app, OptText bundleID, std::string title, OptText host = {}, OptText session = {},
                Image icon = picture(40, 1)) {
    // Besides the application, the host and the session steer the choice of mark. The default icon
    // equals the picture(40, 1) that the tests expect.
    return Place(true, 7, std::move(app), std::move(bundleID), std::move(icon), std::move(host), {}, {},
                 std::move(title), {}, {}, {}, {}, std::move(session), {});
}

platform::ui::FixedTextMeasurer measurer;

// Where a mark's picture is drawn when the mark is offered an 18 pt square.
Rect markFrame(const platform::ui::View& mark) {
    auto layout = Layout::make(mark, {18, 18}, measurer);
    // The drawn frame includes the scale and the shift, which the laid-out size does not. A
    // missing picture gives a width of −1, which fails the comparison instead of dereferencing
    // nothing.
    auto frame = layout.drawnFrame("mark");
    return frame ? *frame : Rect{-1, -1, -1, -1};
}

class Marks : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        platform::Defaults::useInMemoryStandardForTesting();
    }

    PackFolder pack; // a small logo collection: "Foo Browser" is "sv:foo"
    // Must stay declared before siteIcons, which is initialised from it; members are built in
    // declaration order.
    const Image siteIcon = picture(16, 200);
    const Favicons::Images siteIcons{
        {"example.org", siteIcon}, {"claude.ai", siteIcon}, {"foo.dev", siteIcon}};
};

} // namespace

TEST_F(Marks, LivePlacePictureAndKey) {
    const Image appIcon = picture(40, 1);
    const Image claude = *BrandIcons::image("claude");
    const Image foo = *BrandIcons::image("sv:foo");
    // Guards the "djay" case below, which means something only while that key has no artwork.
    ASSERT_FALSE(BrandIcons::image("djay")); // a brand key without artwork
    struct Case {
        const char* what;
        Place place;
        Image image;
        std::string key;
    };
    // An assistant's mark or a session beats the site icon, the site icon beats a pack brand, and
    // the application icon comes last. The key normally follows the picture, but "djay" keeps its
    // brand key while showing the application icon. Without a bundle identifier the name goes into
    // the key.
    const Case cases[] = {
        {"web page without a brand, icon arrived",
         livePlace("Surfboard", "com.example.surf", "Docs", "example.org"), siteIcon, "site:example.org"},
        {"web page without a brand, no icon yet",
         livePlace("Surfboard", "com.example.surf", "Docs", "other.org"), appIcon, "app:com.example.surf"},
        {"assistant: never the site icon",
         livePlace("Claude", "com.anthropic.claudefordesktop", "Chat", "claude.ai"), claude, "claude"},
        {"a Claude Code session in a terminal",
         livePlace("Terminal", "com.apple.Terminal", "zsh", std::nullopt, "3f2c"), claude, "claudecode"},
        {"pack brand with a site icon", livePlace("Foo Browser", "com.example.fb", "Foo", "foo.dev"),
         siteIcon, "site:foo.dev"},
        {"pack brand without one", livePlace("Foo Browser", "com.example.fb", "Foo", "bar.dev"), foo,
         "sv:foo"},
        {"brand key without artwork", livePlace("djay Pro AI", "com.algoriddim.djay", "Mix"), appIcon,
         "djay"},
        {"no bundle identifier", livePlace("Mystery", std::nullopt, "Window"), appIcon, "app:Mystery"},
    };
    for (const auto& c : cases) {
        MarkPicture mark = ChatMark{c.place}.picture(siteIcons);
        EXPECT_EQ(mark.key, c.key) << c.what;
        EXPECT_EQ(mark.image, c.image) << c.what;
    }
}

TEST_F(Marks, WaitingPlacePictureAndKey) {
    platform::sim::AppDescription surf;
    surf.bundleID = "com.example.surf";
    surf.name = "Surfboard";
    surf.bundleURL = "file:///Applications/Surfboard.app/";
    // A saved place carries no icon, so the expected picture(48, 90) has to come from this
    // installed application, by way of PNG bytes.
    surf.iconPNG = [] {
        auto png = *picture(48, 90).pngData();
        return std::string(png.begin(), png.end());
    }();
    desktop->addApp(surf);

    const Image claude = *BrandIcons::image("claude");
    struct Case {
        const char* what;
        SavedPlace saved;
        Image image;
        std::string key;
    };
    // The pictures are chosen as for live places, but a site icon never brings a "site:" key here:
    // foo.dev gives "sv:foo", where the live mark has "site:foo.dev". An application that is not
    // installed still gets its key, with an empty image.
    const Case cases[] = {
        // A waiting page's site icon is sized under its application's key.
        {"web page without a brand, icon arrived",
         SavedPlace("com.example.surf", "Surfboard", "Docs", "example.org"), siteIcon,
         "app:com.example.surf"},
        {"web page without a brand, no icon",
         SavedPlace("com.example.surf", "Surfboard", "Docs", "other.org"), picture(48, 90),
         "app:com.example.surf"},
        {"assistant", SavedPlace("com.anthropic.claudefordesktop", "Claude", "Chat", "claude.ai"), claude,
         "claude"},
        {"Claude Code session", SavedPlace("com.apple.Terminal", "Terminal", "zsh", {}, {}, {}, "3f2c"),
         claude, "claudecode"},
        {"pack brand with a site icon", SavedPlace("com.example.fb", "Foo Browser", "Foo", "foo.dev"),
         siteIcon, "sv:foo"},
        {"application not installed", SavedPlace("com.example.gone", "Gone", "Window"), Image(),
         "app:com.example.gone"},
    };
    for (const auto& c : cases) {
        MarkPicture mark = PendingMark{c.saved}.picture(siteIcons);
        EXPECT_EQ(mark.key, c.key) << c.what;
        EXPECT_EQ(mark.image, c.image) << c.what;
    }
}

TEST_F(Marks, PictureFitsScalesAboutTheCentreAndMoves) {
    struct Case {
        Image image;
        double scale, dx, dy;
        Rect frame;
    };
    // The picture is fitted, scaled about the centre, then shifted. At 1.5 it is 27 wide and
    // starts at (18 − 27) ÷ 2 = −4.5; the shift of 1 and −0.5 gives −3.5 and −5. The 5 × 15
    // picture fits as 6 × 18 and doubles to 12 × 36.
    const Case cases[] = {
        {picture(40, 1), 1, 0, 0, {0, 0, 18, 18}},
        {picture(40, 1), 0.5, 0, 0, {4.5, 4.5, 9, 9}},
        {picture(40, 1), 1.5, 1, -0.5, {-3.5, -5, 27, 27}},
        {solidImage(40, 20, {1, 1, 1, 255}), 1, 0, 0, {0, 4.5, 18, 9}}, // aspect kept, centred
        {solidImage(10, 30, {1, 1, 1, 255}).withSize({5, 15}), 2, 0, 0, {3, -9, 12, 36}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(markFrame(MarkPicture{c.image, "k"}.view(c.scale, c.dx, c.dy)), c.frame)
            << c.image.size().width << " " << c.scale;
    // The mark fills the square it is offered, whatever the picture.
    auto layout =
        Layout::make(MarkPicture{solidImage(40, 20, {1, 1, 1, 255}), "k"}.view(1.6), {18, 18}, measurer);
    // At 1.6 the picture is drawn 28.8 wide, past the square, but the layout size stays 18, so
    // scaling does not push neighbours away.
    EXPECT_EQ(layout.size(), (platform::gfx::Size{18, 18}));
}

TEST_F(Marks, LiveMarkAppliesCorrectionAndScaleWaitingMarkScaleOnly) {
    // The three numbers are a factor, a shift across and a shift down, so −0.5 moves the mark up.
    pack.write("MarkOverrides.json", R"({"claude": [1.1, 0, -0.5], "app:com.example.surf": [1.1, 0]})");
    const Place claudePlace = livePlace("Claude", "com.anthropic.claudefordesktop", "Chat");
    const double claudeScale = OpticalMass::scale(*BrandIcons::image("claude"), "claude");

    Rect f = markFrame(ChatMark{claudePlace}.body({}));
    EXPECT_NEAR(f.size.width, 18 * 1.1 * claudeScale, 1e-9);
    EXPECT_NEAR(f.midX(), 9, 1e-9);
    EXPECT_NEAR(f.midY(), 8.5, 1e-9); // half a point higher

    // The same key has a correction, yet the waiting mark shows neither the factor 1.1 nor the
    // shift.
    f = markFrame(PendingMark{SavedPlace("com.anthropic.claudefordesktop", "Claude", "Chat")}.body({}));
    EXPECT_NEAR(f.size.width, 18 * claudeScale, 1e-9);
    EXPECT_NEAR(f.midY(), 9, 1e-9);

    // A member of two numbers is ignored: the application icon (a full-bleed square) is drawn at its
    // measured scale alone, ≈ 0.713.
    f = markFrame(ChatMark{livePlace("Surfboard", "com.example.surf", "Docs")}.body({}));
    // About 12.83; had the factor 1.1 been applied, it would be about 14.11.
    EXPECT_NEAR(f.size.width, 18 * 0.7127, 0.01);
    EXPECT_NEAR(f.midX(), 9, 1e-9);
    EXPECT_NEAR(f.midY(), 9, 1e-9);

    // Drawn, the picture lands where the layout put it.
    auto list = Layout::make(ChatMark{claudePlace}.body({}), {18, 18}, measurer).draw();
    EXPECT_EQ(list.size, (platform::gfx::Size{18, 18}));
    EXPECT_TRUE(platform::gfx::render(list, 2));
}
