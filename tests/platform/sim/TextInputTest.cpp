// Simulated text inputs receiving posted keys at the caret, and the general
// pasteboard behind Command-C and Command-V.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/events.h"
#include "platform/log.h"
#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"
#include "support/DesktopTest.h"
#include "support/TestFolder.h"

using platform::ax::Value;
namespace events = platform::events;
namespace pb = platform::pasteboard;
namespace sim = platform::sim;

namespace {

// One application with a single focused text area. Keys are posted straight to its process and the
// outcome is read back through accessibility attributes, so a test covers the way from the event
// to the value, the caret and the selection. Positions and lengths count UTF-16 units.
class TextInputTest : public DesktopTest {
  protected:
    // The base class has to set up first: the application is added to the desktop it provides.
    void SetUp() override {
        DesktopTest::SetUp();
        sim::AppDescription chat;
        chat.name = "Chat";
        chat.focused = "field";
        chat.windows.push_back(
            sim::node("AXWindow").id("w").frame(0, 0, 600, 400).child(sim::node("AXTextArea").id("field")));
        pid = desktop->addApp(chat);
    }

    // Typed text is the event's string, not the key code, so one call with code 0 can type a whole
    // phrase. Key down and key up both carry it, and it must be inserted once. Shortcuts and
    // editing keys leave the text empty and count by their code and flags.
    void key(std::uint16_t code, events::Flags flags = 0, std::u16string text = {}) {
        for (bool down : {true, false}) {
            auto e = events::Event::keyboard(nullptr, code, down);
            ASSERT_TRUE(e);
            e->setFlags(flags);
            e->setUnicodeString(text);
            events::postToPid(pid, *e);
        }
    }

    std::string value() { return element("field").copyAttribute("AXValue")->asText().value_or("<not text>"); }
    // The caret is a selection of length 0. A failed read gives {-1, -1}, which no real selection
    // equals, so it cannot pass for a caret at the start.
    platform::Range caret() {
        auto r = element("field").copyAttribute("AXSelectedTextRange");
        return r.ok() ? r->asRange().value_or(platform::Range{-1, -1}) : platform::Range{-1, -1};
    }
    // With the default length it just places the caret. A failed ASSERT ends this helper, not the
    // test that called it.
    void select(std::int64_t at, std::int64_t length = 0) {
        ASSERT_EQ(element("field").setAttribute("AXSelectedTextRange", Value::range({at, length})),
                  platform::ax::Error::success);
    }

    platform::Pid pid = 0;
};

TEST_F(TextInputTest, KeysEditAtTheCaret) {
    key(0, 0, u"hello world");
    EXPECT_EQ(caret(), (platform::Range{11, 0})); // a caret with no record stands at the end
    // Between "hello" and the space. The comma goes in there and the caret moves behind it, from 5
    // to 6.
    select(5);
    key(0, 0, u",");
    EXPECT_EQ(value(), "hello, world");
    EXPECT_EQ(caret(), (platform::Range{6, 0}));
    // With Shift, Return puts a line break at the caret instead of submitting the text.
    key(events::key::returnKey, events::shiftFlag);
    EXPECT_EQ(value(), "hello,\n world");
    // The first Backspace takes the line break, the second the comma, which brings the caret back
    // to 5.
    key(events::key::deleteKey);
    key(events::key::deleteKey);
    EXPECT_EQ(value(), "hello world");
    EXPECT_EQ(caret(), (platform::Range{5, 0}));
    // A selection is replaced by what is typed, and removed by Backspace.
    select(0, 5);
    EXPECT_EQ(element("field").copyAttribute("AXSelectedText")->asText(), "hello");
    key(0, 0, u"J");
    EXPECT_EQ(value(), "J world");
    // Covers " world", the six units after the "J".
    select(1, 6);
    key(events::key::deleteKey);
    EXPECT_EQ(value(), "J");
    // Setting the value puts the caret at its end; Return submits the whole value.
    select(0);
    ASSERT_EQ(element("field").setAttribute("AXValue", Value::text("draft")), platform::ax::Error::success);
    EXPECT_EQ(caret(), (platform::Range{5, 0}));
    // Without Shift, Return sends the text and empties the field.
    key(events::key::returnKey);
    EXPECT_EQ(desktop->sent(pid), std::vector<std::string>{"draft"});
    EXPECT_EQ(value(), "");
}

TEST_F(TextInputTest, BackspaceBeforeTheCaretTakesOneWholeCharacter) {
    key(0, 0, u"a👩‍👩‍👧b");
    // The family is one visible character made of three emoji of two units each and two joiners.
    // Taking away less than all eight would leave broken pieces between "a" and "b".
    select(9); // after the family (1 + 8 units)
    key(events::key::deleteKey);
    EXPECT_EQ(value(), "ab");
    select(0);
    key(events::key::deleteKey); // nothing before the caret
    EXPECT_EQ(value(), "ab");
}

TEST_F(TextInputTest, SelectedTextInsertsAtTheCaret) {
    key(0, 0, u"ac");
    // Nothing is selected at position 1, so setting the selected text replaces nothing: "b" goes
    // between "a" and "c".
    select(1);
    ASSERT_EQ(element("field").setAttribute("AXSelectedText", Value::text("b")),
              platform::ax::Error::success);
    EXPECT_EQ(value(), "abc");
}

TEST_F(TextInputTest, CommandCCopiesTheSelectionAndCommandASelectsAll) {
    // A known text to begin with; without it a copy of nothing could not be told from a pasteboard
    // that was empty anyway.
    desktop->pasteboard()->copyText("before");
    key(0, 0, u"café au lait");
    key(events::key::c, events::commandFlag);
    EXPECT_EQ(pb::Pasteboard::general().string(), "before")
        << "nothing selected: the pasteboard keeps its text";
    // The accented letter is one unit here, so four units cover "café".
    select(0, 4);
    key(events::key::c, events::commandFlag);
    EXPECT_EQ(pb::Pasteboard::general().string(), "café");
    EXPECT_EQ(value(), "café au lait");
    key(events::key::a, events::commandFlag);
    // The whole text is 12 units long, and the selection starts at 0.
    EXPECT_EQ(caret(), (platform::Range{0, 12}));
    // Caps Lock is on as well and must not stop the shortcut from being recognized.
    key(events::key::c, events::commandFlag | events::alphaShiftFlag);
    EXPECT_EQ(pb::Pasteboard::general().string(), "café au lait");
    // Copying is the focused field's: typed over, the selection goes.
    key(0, 0, u"tea");
    EXPECT_EQ(value(), "tea");
}

TEST_F(TextInputTest, CommandVPastesThePasteboardsTextOrPicture) {
    auto board = pb::Pasteboard::general();
    desktop->pasteboard()->copyText("pasted");
    key(0, 0, u"[]");
    // Between the brackets, so the result shows that the paste goes in at the caret and not at the
    // end.
    select(1);
    key(events::key::v, events::commandFlag);
    EXPECT_EQ(value(), "[pasted]");
    EXPECT_TRUE(desktop->pastedPictures(pid).empty());

    // A picture: the application gets it, the text stays as it was.
    auto image = platform::gfx::Image::bitmap(3, 2);
    image->setPixel(1, 1, {255, 0, 0, 255});
    auto tiff = pb::tiffRepresentation(*image);
    ASSERT_TRUE(tiff);
    // Declaring new types drops the text copied before. Otherwise the pasteboard would still offer
    // "pasted" beside the picture.
    board.declareTypes({std::string(pb::tiffType)});
    board.setData(*tiff, pb::tiffType);
    key(events::key::v, events::commandFlag);
    EXPECT_EQ(value(), "[pasted]");
    auto pictures = desktop->pastedPictures(pid);
    ASSERT_EQ(pictures.size(), 1u);
    // The application is handed encoded bytes, so they are decoded before being compared with the
    // drawn image.
    EXPECT_EQ(platform::gfx::Image::decode(pictures[0]), image);
    // Command-Shift-V is another shortcut, not a paste.
    key(events::key::v, events::commandFlag | events::shiftFlag);
    EXPECT_EQ(desktop->pastedPictures(pid).size(), 1u);
}

// These tests see the pasteboard from two sides: desktop->pasteboard() acts as another application
// that copies something, and pb::Pasteboard::general() is the interface that reads it, or writes
// as we do.
class PasteboardTest : public DesktopTest {};

TEST_F(PasteboardTest, EveryWriteRaisesTheChangeCountAndDeclaredTypesTakeTheirData) {
    auto board = pb::Pasteboard::general();
    // The later counts are compared with this one, as the number itself has no fixed start.
    auto start = board.changeCount();
    EXPECT_EQ(board.types(), std::vector<std::string>{});
    auto declared = board.declareTypes({"public.png", "public.tiff"});
    EXPECT_GT(declared, start);
    EXPECT_EQ(board.types(), (std::vector<std::string>{"public.png", "public.tiff"}));
    EXPECT_FALSE(board.data(pb::pngType)); // declared, no data yet
    EXPECT_TRUE(board.setData({1, 2}, pb::tiffType));
    EXPECT_EQ(board.data(pb::tiffType), (pb::Data{1, 2}));
    // There is data, but none of a text type, so there is no string to read.
    EXPECT_FALSE(board.string());
    // Taken after our own writes, so the rise checked next can only come from the other
    // application's copy.
    auto mine = board.changeCount();
    // The concealed type is a mark beside the text: the string can still be read, and whoever
    // reads it has to look at the types to notice.
    desktop->pasteboard()->copyText("secret", {std::string(pb::concealedType)});
    EXPECT_GT(board.changeCount(), mine);
    EXPECT_EQ(board.string(), "secret");
    EXPECT_EQ(board.types(),
              (std::vector<std::string>{std::string(pb::stringType), std::string(pb::concealedType)}));
    board.clearContents();
    EXPECT_EQ(board.types(), std::vector<std::string>{});
}

TEST_F(PasteboardTest, TextReadsAsValidUtf8AndOtherwiseAsCopied) {
    struct Case {
        std::string copied;
        // Each byte that can never occur in UTF-8 becomes one replacement character, so two of
        // them give two. A three-byte character cut after its second byte gives a single one.
        std::string read;
    } cases[] = {
        {"caf\xc3\xa9 \xff\xfe!", "caf\xc3\xa9 \xef\xbf\xbd\xef\xbf\xbd!"},
        {"cut \xe2\x82", "cut \xef\xbf\xbd"},
        // Valid text is left alone: decomposed, with its line breaks and spaces.
        {"cafe\xcc\x81\r\n  ", "cafe\xcc\x81\r\n  "},
    };
    for (const auto& c : cases) {
        desktop->pasteboard()->copyText(c.copied);
        EXPECT_EQ(pb::Pasteboard::general().string(), c.read) << c.copied;
    }
}

TEST_F(PasteboardTest, FileAddressesFilterByImageConformance) {
    // Nothing here creates these files, so what counts as a picture has to follow from the name.
    // The capital PNG is accepted, and the space comes back as %20.
    desktop->pasteboard()->copyFiles({"/tmp/a b.PNG", "/tmp/notes.txt", "/tmp/photo.jpeg"});
    auto board = pb::Pasteboard::general();
    EXPECT_EQ(board.fileURLs().size(), 3u);
    EXPECT_EQ(board.fileURLs(pb::imageType),
              (std::vector<std::string>{"file:///tmp/a%20b.PNG", "file:///tmp/photo.jpeg"}));
    EXPECT_EQ(board.string(), "a b.PNG"); // the file manager also gives the name as text
}

TEST_F(PasteboardTest, PicturesRoundTripThroughTIFFAndPNG) {
    auto image = platform::gfx::Image::bitmap(4, 4);
    image->setPixel(0, 0, {0, 0, 255, 255});
    // Half transparent, so a conversion that loses or rescales colour under alpha would not give
    // back 10, 20, 30.
    image->setPixel(3, 3, {10, 20, 30, 128});
    auto tiff = pb::tiffRepresentation(*image);
    ASSERT_TRUE(tiff);
    auto back = sim::Pasteboard::decodeTIFF(*tiff);
    ASSERT_TRUE(back);
    // The two pixels set above, and one that was never set.
    for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {1, 2}}) {
        auto p = back->pixel(x, y), q = image->pixel(x, y);
        EXPECT_EQ(std::tuple(p.r, p.g, p.b, p.a), std::tuple(q.r, q.g, q.b, q.a)) << x << "," << y;
    }
    EXPECT_EQ(back->size().width, image->size().width);
    EXPECT_EQ(sim::Pasteboard::decodeTIFF(*tiff), image);
    auto png = pb::pngFromTIFF(*tiff);
    ASSERT_TRUE(png);
    EXPECT_EQ(platform::gfx::Image::decode(*png), image);
    EXPECT_FALSE(pb::tiffRepresentation(platform::gfx::Image()));
    // Starts like a TIFF, but there is no picture in these eight bytes; the result must be empty.
    EXPECT_FALSE(pb::pngFromTIFF({'I', 'I', 42, 0, 1, 2, 3, 4}));
    // The same data was converted a few lines above, so the refusal now comes from this setting
    // alone.
    desktop->pasteboard()->setPNGConversionFails(true);
    EXPECT_FALSE(pb::pngFromTIFF(*tiff));
}

TEST_F(PasteboardTest, FileAddressesOpenOnlyRegularFilesBelowTheLimit) {
    // The folder has to be new: mkfifo fails when its path already exists, as it would after an
    // earlier run.
    const auto dir = freshTestFolder("pasteboard");
    auto image = platform::gfx::Image::bitmap(2, 2);
    ASSERT_TRUE(image->writePNG((dir / "ok.png").string()));
    auto fifo = dir / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto big = dir / "big.png";
    { std::ofstream(big) << "x"; }
    // Grows the one-byte file to the limit without the test writing that much data itself.
    std::filesystem::resize_file(big, pb::maxFileBytes); // exactly the limit is refused
    std::filesystem::create_directory(dir / "dir.png");

    platform::CapturedLog log;
    EXPECT_EQ(pb::imageFromFileURL("file://" + (dir / "ok.png").string()), image);
    EXPECT_FALSE(
        pb::imageFromFileURL("file://" + fifo.string())); // returns at once: never blocks on the pipe
    EXPECT_FALSE(pb::imageFromFileURL("file://" + big.string()));
    EXPECT_FALSE(pb::imageFromFileURL("file://" + (dir / "dir.png").string()));
    // A device, neither a regular file nor one with an end: reading it to the end would never
    // finish.
    EXPECT_FALSE(pb::imageFromFileURL("file:///dev/zero"));
    EXPECT_FALSE(pb::imageFromFileURL("https://example.com/a.png"));
    // One line for each refusal: the pipe, the big file, the folder, the device and the web
    // address. The picture that opened adds none.
    EXPECT_EQ(log.lines().size(), 5u);
    // A picture file copied in the file manager, read back as the paste reads it.
    desktop->pasteboard()->copyFiles({(dir / "ok.png").string(), fifo.string() + ".txt"});
    auto urls = pb::Pasteboard::general().fileURLs(pb::imageType);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(pb::imageFromFileURL(urls[0]), image);
    EXPECT_TRUE(log.contains("picture file: " + big.string() + " is too large"));
    EXPECT_TRUE(log.contains("picture file: " + fifo.string() + " is not a regular file"));
}

// A copied file is opened by the exact name its address spells: a decomposed or NFC-excluded
// name, or one that is not UTF-8, is still the file; an address that decodes to a NUL byte
// names no file (it would open the file its name is cut to).
TEST_F(PasteboardTest, FileAddressesOpenTheFileTheyName) {
    const auto dir = freshTestFolder("pasteboard-names");
    auto image = platform::gfx::Image::bitmap(3, 2);
    // The last name holds a byte that is not UTF-8 and signs that mean something in an address:
    // "%41" would turn into "A" if decoded once too often, and "#" or "?" would cut the name short
    // if left unescaped.
    for (const char* name : {"cafe\xcc\x81.png", "\xef\xac\xac.png", "bad \xff%41 #1?.png"}) {
        const auto file = dir / name;
        ASSERT_TRUE(image->writePNG(file.string()));
        desktop->pasteboard()->copyFiles({file.string()});
        const auto urls = pb::Pasteboard::general().fileURLs(pb::imageType);
        ASSERT_EQ(urls.size(), 1u) << name;
        EXPECT_EQ(pb::imageFromFileURL(urls[0]), image) << urls[0];
    }
    // This file has to exist: cut at the NUL, the address below would name it and a picture would
    // come back.
    ASSERT_TRUE(image->writePNG((dir / "a.png").string()));
    platform::CapturedLog log;
    const std::string cut = "file://" + (dir / "a.png").string() + "%00.txt";
    EXPECT_FALSE(pb::imageFromFileURL(cut));
    EXPECT_TRUE(log.contains("picture file: " + cut + " is not a local file address"));
}

} // namespace
