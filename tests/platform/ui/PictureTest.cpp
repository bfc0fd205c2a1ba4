// The simulated screen as a picture.

#include <filesystem>

#include "platform/gfx/Symbols.h"
#include "platform/ui/Menu.h"
#include "platform/ui/StatusItem.h"
#include "ShellTestSupport.h"

using namespace platform;
using sim::node;

namespace {

// A tile-like panel content: a dark rounded square holding a symbol, and a title.
class TileContent : public ui::PanelContent {
  public:
    TileContent(std::string symbol, gfx::Color tint) : symbol_(std::move(symbol)), tint_(tint) {}
    // Works in the tile's own coordinates, measured from the top left. Only the shapes are
    // painted, so the rest of the tile stays see-through and shows what is behind the panel.
    gfx::Node draw(gfx::Size size) override {
        gfx::Paint body;
        body.fill = gfx::Color::rgb(0.11, 0.11, 0.13, 0.92);
        body.stroke = gfx::Stroke{tint_, 3};
        auto root = gfx::Node::group(gfx::Rect({0, 0}, size), {}, "tile");
        root.add(gfx::Node::roundedRect(gfx::Rect(24, 24, 88, 88), 20, body, "square"));
        // Centres the symbol on the square, whose middle is 24 + 88 / 2 = 68 both ways. When there
        // is no image for the name, the tile is drawn without its mark.
        if (auto img = gfx::symbolImage(symbol_, 34, gfx::SymbolWeight::regular, tint_))
            root.add(gfx::Node::image(gfx::Rect(68 - img->size().width / 2, 68 - img->size().height / 2,
                                                img->size().width, img->size().height),
                                      *img, "mark"));
        gfx::Paint bubble;
        bubble.fill = tint_;
        root.add(gfx::Node::ellipse(gfx::Rect(126, 88, 32, 32), bubble, "bubble"));
        return root;
    }
    // The same size as the frames the tiles are given below, so the fixed positions in draw fit
    // without scaling.
    gfx::Size fittingSize() override { return {180, 167}; }

  private:
    std::string symbol_;
    gfx::Color tint_;
};

// A menu row drawn by its own view: a name, an eye and a short bar.
class RowContent : public ui::PanelContent {
  public:
    // The height also enters the pointer position in the menu test below, so the two have to
    // change together.
    gfx::Size fittingSize() override { return {260, 34}; }
    gfx::Node draw(gfx::Size size) override {
        auto root = gfx::Node::group(gfx::Rect({0, 0}, size));
        // The eye is centred on y 17, half the row's height of 34. Without an image the rest of
        // the row is still drawn.
        if (auto eye =
                gfx::symbolImage("eye", 14, gfx::SymbolWeight::regular, gfx::Color::rgb(0.2, 0.2, 0.22)))
            root.add(gfx::Node::image(gfx::Rect(25 - eye->size().width / 2, 17 - eye->size().height / 2,
                                                eye->size().width, eye->size().height),
                                      *eye));
        gfx::Paint track, fill;
        track.fill = gfx::Color::rgb(0, 0, 0, 0.1);
        fill.fill = gfx::Color::rgb(0.2, 0.65, 0.35);
        root.add(gfx::Node::roundedRect(gfx::Rect(48, 24, 180, 4), 2, track));
        // Added after the track and from the same corner, so it covers the first 70 of the track's
        // 180 points.
        root.add(gfx::Node::roundedRect(gfx::Rect(48, 24, 70, 4), 2, fill));
        gfx::Paint dot;
        dot.fill = gfx::Color::rgb(0.55, 0.3, 0.9);
        root.add(gfx::Node::roundedRect(gfx::Rect(48, 6, 110, 12), 6, dot));
        return root;
    }
};

// Fills the simulated desktop with three applications described as accessibility trees, which the
// simulated screen turns into a picture. The frames are in global coordinates from the top left,
// and a child's frame is not relative to its parent: the browser's web area starts at y 140 and
// ends at 676, where its window, 36 + 640, ends too.
class PictureTest : public ShellTest {
  protected:
    void addApplications() {
        sim::AppDescription chrome;
        chrome.bundleID = "com.google.Chrome";
        chrome.name = "Google Chrome";
        // A value of 1 marks the selected tab. Tabs are 220 points wide and placed at x 120, 340
        // and 560, so they touch without overlapping.
        auto tab = [](std::string title, double x, bool selected) {
            return node("AXRadioButton")
                .title(std::move(title))
                .value(selected ? 1.0 : 0.0)
                .frame(x, 64, 220, 34);
        };
        chrome.windows.push_back(
            node("AXWindow")
                .id("chrome.window")
                .title("Pull requests · acme/tovira - Google Chrome")
                .frame(40, 36, 980, 640)
                .child(node("AXTabGroup")
                           .frame(40, 64, 980, 36)
                           .child(tab("Pull requests · acme/tovira", 120, true))
                           .child(tab("Issues · acme/tovira", 340, false))
                           .child(tab("Claude", 560, false)))
                .child(node("AXTextField").value("github.com/acme/tovira/pulls").frame(60, 104, 940, 30))
                .child(node("AXWebArea")
                           .frame(40, 140, 980, 536)
                           .child(node("AXHeading").title("Pull requests").frame(72, 160, 400, 30))
                           .child(node("AXLink")
                                      .title("Panels, screens and menus for the shell")
                                      .frame(72, 210, 500, 22))
                           .child(node("AXLink")
                                      .title("Tile fades on the virtual clock")
                                      .frame(72, 240, 500, 22))));
        desktop->addApp(std::move(chrome));

        sim::AppDescription terminal;
        terminal.bundleID = "com.apple.Terminal";
        terminal.name = "Terminal";
        // The window spans x 1020 to 1420 and y 300 to 720. The spot check at (1300, 700) relies
        // on its text area reaching down to 356 + 364 = 720, so moving the window means moving
        // that check.
        terminal.windows.push_back(
            node("AXWindow")
                .title("tovira — zsh — 100×30")
                .frame(1020, 300, 400, 420)
                .child(node("AXTabGroup")
                           .withTabs()
                           .frame(1020, 328, 400, 28)
                           .child(node("AXRadioButton").title("zsh").value(1.0).frame(1020, 328, 200, 28))
                           .child(node("AXRadioButton").title("claude").value(0.0).frame(1220, 328, 200, 28)))
                .child(
                    node("AXTextArea")
                        .value(
                            "~/tovira % cmake --build --preset default\n[229/229] Linking test_platform_ui\n"
                            "~/tovira % ctest --preset default\n100% tests passed\n~/tovira % ")
                        .frame(1020, 356, 400, 364)));
        desktop->addApp(std::move(terminal));

        sim::AppDescription slack;
        slack.bundleID = "com.tinyspeck.slackmacgap";
        slack.name = "Slack";
        auto row = [](std::string name, double y, bool current) {
            auto r = node("AXRow")
                         .subrole("AXOutlineRow")
                         .frame(260, y, 240, 28)
                         .child(node("AXStaticText").value(std::move(name)).frame(280, y, 200, 28));
            // Only the current channel carries this attribute; the other rows lack it altogether
            // instead of holding an empty value.
            if (current) r.attr("AXARIACurrent", std::string("page"));
            return r;
        };
        slack.windows.push_back(
            node("AXWindow")
                .title("general (Channel) - Acme - Slack")
                .frame(260, 180, 760, 560)
                .child(
                    node("AXWebArea")
                        .frame(260, 208, 760, 532)
                        .child(node("AXGroup")
                                   .description("Channels")
                                   .frame(260, 208, 240, 532)
                                   .child(row("general", 220, true))
                                   .child(row("design", 250, false))
                                   .child(row("releases", 280, false))
                                   .child(row("random", 310, false)))
                        .child(node("AXStaticText")
                                   .value("Maya: the panels are in, have a look")
                                   .frame(520, 230, 480, 24))
                        .child(node("AXStaticText")
                                   .value("Sam: menus track in their own mode now")
                                   .frame(520, 262, 480, 24))
                        .child(
                            node("AXTextField").description("Message #general").frame(520, 680, 480, 40))));
        Pid slackPid = desktop->addApp(std::move(slack));
        // Makes this application the front one whatever the order in which the three were added.
        // Its window starts at x 260, to the right of the tiles, which end at 240.
        desktop->activate(slackPid);
    }
};

TEST_F(PictureTest, ScreenWithWindowsPanelsStatusItemAndAnOpenMenu) {
    addApplications();
    // Not opaque and without a shadow, so that what lies behind the tile shows around the rounded
    // square. Each panel is handed back and kept in a local, which holds it until the pictures
    // have been checked.
    auto tile = [&](gfx::Rect frame, std::string symbol, gfx::Color tint) {
        auto p = ui::Panel::make(frame, ui::style::borderless | ui::style::nonactivatingPanel);
        p->setLevel(ui::level::floating);
        p->setOpaque(false);
        p->setHasShadow(false);
        p->setContent(std::make_shared<TileContent>(std::move(symbol), tint));
        p->orderFrontRegardless();
        return p;
    };
    auto first = tile(gfx::Rect(60, 200, 180, 167), "bubble.left.fill", gfx::Color::rgb(0.36, 0.62, 1.0));
    // This tile covers y 30 to 197 and the first one 200 to 367, which leaves a gap of 3 points
    // between them.
    auto second = tile(gfx::Rect(60, 30, 180, 167), "terminal.fill", gfx::Color::rgb(0.95, 0.6, 0.2));

    auto item = ui::StatusItem::make(ui::StatusItem::squareLength);
    item->button()->setImage(ui::SymbolImage::named("pin.fill", "Tovira", 13, gfx::SymbolWeight::regular));
    item->button()->setImageTemplate(true);
    item->button()->highlight(true);
    // The frame is optional and is read without a check, so the button must already have its place
    // in the menu bar. The menu is positioned from this frame further down.
    auto pin = *item->button()->windowFrame();

    auto menu = ui::Menu::make();
    auto rowItem = ui::MenuItem::make("");
    rowItem->setView(std::make_shared<RowContent>());
    menu->addItem(rowItem);
    menu->addItem(ui::MenuItem::separator());
    menu->addItem(ui::MenuItem::make(
        "New pin group", [] {}, "n"));
    auto names = ui::MenuItem::make("Always show names", [] {});
    names->setState(ui::MenuItem::State::on);
    menu->addItem(names);
    menu->addItem(ui::MenuItem::separator());
    menu->addItem(ui::MenuItem::make(
        "Quit Tovira", [] {}, "q"));

    // The directory has to exist before the driver writes the file into it.
    std::filesystem::create_directories(TOVIRA_TEST_OUTPUT);
    std::string path = std::string(TOVIRA_TEST_OUTPUT) + "/simulated-screen.png";
    // Declared outside the driver because the picture can only be taken while the menu is open,
    // yet is examined after it has closed.
    std::optional<gfx::Image> shot;
    shell().setMenuDriver([&](sim::OpenMenu& open) {
        auto frame = menu->frameOnScreen();
        // A failure here leaves only the driver, not the test. The picture then stays empty, and
        // the same kind of check after popUp ends the test.
        ASSERT_TRUE(frame);
        // Counts down from the menu's top edge: 5 for the inner margin, 34 for the custom row, 11
        // for the separator and 11 for half of a 22-point row. That puts the pointer in the middle
        // of "New pin group", so the picture shows a selected row.
        shell().moveMouse(global(frame->minX() + 60, frame->maxY() - 5 - 34 - 11 - 11));
        ui::Cursor::arrow().set();
        shot = shell().picture(2);
        EXPECT_TRUE(shell().writePNG(path, 2));
        // Closes the menu unchosen. The item actions are empty, and popUp's result is not looked
        // at.
        open.dismiss();
    });
    // The point is the menu's top-left corner: 25 points left of the button's centre and 1 point
    // below its lower edge.
    menu->popUp(nullptr, {pin.midX() - 25, pin.minY() - 1});
    ASSERT_TRUE(shot);
    // The screen is 1440 by 900 points, and at a scale of 2 that doubles to 2880 by 1800 pixels.
    EXPECT_EQ(shot->pixelWidth(), 2880);
    EXPECT_EQ(shot->pixelHeight(), 1800);
    EXPECT_TRUE(std::filesystem::exists(path));

    // Spot checks: the menu bar is light, a tile's square is dark, the terminal's text area is dark.
    auto px = [&](double x, double y) {
        // Takes points from the top left of the screen and doubles them, to match the scale of the
        // picture.
        return shot->pixel(static_cast<int>(x * 2), static_cast<int>(y * 2));
    };
    EXPECT_GT(px(700, 12).r, 200);
    // The first tile's top edge is 900 - 200 - 167 = 533 points from the top, so this looks at
    // (100, 573). That is 40 points in from the tile's left and top edges: within the square,
    // which runs from 24 to 112, and away from the symbol at its centre.
    EXPECT_LT(px(60 + 40, 900 - 200 - 167 + 40).r, 60);
    EXPECT_LT(px(1300, 700).g, 60);
}

TEST_F(PictureTest, WindowShadowsLieAroundWindowsNotUnderThem) {
    // A see-through panel with a shadow, and an application window, over the bare desktop.
    auto bare = shell().picture(1);
    // Taken before anything is added, as the reference for the comparisons below; both pictures
    // use scale 1, so points and pixels agree.
    ASSERT_TRUE(bare);
    auto glass = ui::Panel::make(gfx::Rect(300, 300, 200, 150), ui::style::borderless);
    // With no content and no opaque background, the shadow is the only thing this panel can add to
    // the picture.
    glass->setOpaque(false);
    glass->setHasShadow(true);
    glass->orderFrontRegardless();
    // Unlike the panel's frame this one counts from the top, so the window spans x 800 to 1100 and
    // y 200 to 400.
    window("Notes", 800, 200, 300, 200);
    auto shot = shell().picture(1);
    ASSERT_TRUE(shot);
    // Picture points: the panel spans x 300...500 and y 900-450...900-300.
    auto level = [](const gfx::Image& img, int x, int y) {
        const auto p = img.pixel(x, y);
        // The sum of the three colour channels serves as brightness; alpha is left out.
        return p.r + p.g + p.b;
    };
    // The panel's centre and two points 10 in from opposite corners. A shadow painted underneath
    // would show through the clear panel and make these darker than the bare desktop.
    for (auto [x, y] : {std::pair{400, 525}, {310, 460}, {490, 590}})
        EXPECT_EQ(level(*shot, x, y), level(*bare, x, y)) << "inside the panel at " << x << "," << y;
    // Around the panel and the window the desktop is darker.
    EXPECT_LT(level(*shot, 400, 605), level(*bare, 400, 605));
    // Five points beyond the panel's right edge at 500, as the check above is five below its lower
    // edge at 600.
    EXPECT_LT(level(*shot, 505, 525), level(*bare, 505, 525));
    // Five points below the window's lower edge at 400, so application windows cast a shadow as
    // well as panels.
    EXPECT_LT(level(*shot, 950, 405), level(*bare, 950, 405));
}

} // namespace
