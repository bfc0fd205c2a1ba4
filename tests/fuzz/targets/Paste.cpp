// What a paste over a tile reads from the pasteboard other applications wrote:
// its plain text and type list (the words sent to a chat), and its pictures,
// as data or as copied picture files.

#include "fuzz/Targets.h"

#include "delivery/PasteRedirect.h"
#include "delivery/RepeatFilter.h"
#include "platform/gfx/Image.h"
#include "platform/pasteboard.h"
#include "platform/sim/Pasteboard.h"
#include "platform/text/Text.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fuzz {

namespace {

namespace board = platform::pasteboard;
namespace text = platform::text;
using platform::gfx::Image;

// A pasteboard of its own for one input; the one before comes back after it.
class ScratchBoard {
  public:
    ScratchBoard() : previous_(board::backend()), board_(std::make_shared<platform::sim::Pasteboard>()) {
        board::setBackend(board_);
    }
    ~ScratchBoard() { board::setBackend(previous_); }
    ScratchBoard(const ScratchBoard&) = delete;
    ScratchBoard& operator=(const ScratchBoard&) = delete;
    platform::sim::Pasteboard& operator*() { return *board_; }
    platform::sim::Pasteboard* operator->() { return board_.get(); }

  private:
    std::shared_ptr<board::Backend> previous_;
    std::shared_ptr<platform::sim::Pasteboard> board_;
};

bool sameDecoding(const std::optional<Image>& a, const std::optional<Image>& b) {
    if (!a || !b) return !a && !b;
    const int w = a->pixelWidth(), h = a->pixelHeight();
    return w == b->pixelWidth() && h == b->pixelHeight() &&
           std::equal(a->data(), a->data() + std::size_t(w) * h * 4, b->data());
}

} // namespace

void pasteText(Bytes data) {
    // The copied text, then after a NUL byte the further types of its item, one a line.
    auto parts = pieces(asText(data), '\0', 2);
    const std::string copied(parts[0]);
    std::vector<std::string> also;
    if (parts.size() > 1)
        for (auto type : pieces(parts[1], '\n', 8))
            also.emplace_back(type);
    ScratchBoard scratch;
    scratch->copyText(copied, also);

    const auto pasteboard = board::Pasteboard::general();
    const auto string = pasteboard.string();
    const auto types = pasteboard.types().value_or(std::vector<std::string>{});
    require(string.has_value(), "paste_text", "copied text is on the pasteboard");
    if (!string) return;
    require(text::isValidUtf8(*string), "paste_text", "the pasteboard's text is valid UTF-8");
    require(*string == text::validUtf8(copied), "paste_text", "the pasteboard gives the text copied");
    for (std::size_t i = 0; i < types.size(); ++i)
        require(std::find(types.begin() + i + 1, types.end(), types[i]) == types.end(), "paste_text",
                "the pasteboard names each type once");

    const auto words = PasteRedirect::pasteWords(string, types);
    const auto has = [&](std::string_view type) {
        return std::find(also.begin(), also.end(), type) != also.end();
    };
    const bool blank = text::trim(*string, text::whitespacesAndNewlines).empty();
    require(words.has_value() == (!has(board::concealedType) && !has(board::fileURLType) && !blank),
            "paste_text", "words are sent unless concealed, files or blank");
    if (!words) return;
    require(*words == *string, "paste_text", "the words sent are the text itself, untrimmed");
    const RepeatFilter filter(RepeatFilter::Key{});
    const std::string mark = filter.mark(*words);
    require(mark.starts_with(std::to_string(text::graphemeCount(*words)) + ":") &&
                mark == filter.mark(*words),
            "paste_text", "the same words give the same mark, which starts with their length");
}

void pastePicture(Bytes data) {
    if (data.empty()) return;
    // The first byte says how the picture comes: as PNG or TIFF data, or as a copied file with
    // one of these extensions; for a file the name follows up to a line feed.
    static const char* const extensions[] = {"png", "jpg", "gif", "tiff", "bmp", "ico", "PNG", "txt"};
    const unsigned way = data[0] % 10;
    std::string_view rest = asText(data).substr(1);
    ScratchBoard scratch;
    if (way < 2) {
        const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());
        scratch->copyData(way == 0 ? board::pngType : board::tiffType, bytes);
        const auto picture = board::Pasteboard::general().image();
        if (picture) checkPicture(*picture, "paste_picture");
        if (way == 0) {
            require(sameDecoding(picture, Image::decode(bytes)), "paste_picture",
                    "PNG data on the pasteboard decodes as the picture it is");
        } else {
            require(sameDecoding(picture, platform::sim::Pasteboard::decodeTIFF(bytes)), "paste_picture",
                    "TIFF data on the pasteboard decodes as the picture it is");
            if (auto png = board::pngFromTIFF(bytes))
                require(picture && sameDecoding(Image::decode(*png), picture), "paste_picture",
                        "PNG made from TIFF data holds the same picture");
        }
        return;
    }

    // A file named by the input (no slash, not hidden) in a folder of this process.
    auto named = pieces(rest, '\n', 2);
    std::string name = "p";
    for (char c : named[0].substr(0, 60))
        name += c == '/' || c == '\0' ? '_' : c;
    const std::string extension = extensions[way - 2];
    name += "." + extension;
    const std::string_view contents = named.size() > 1 ? named[1] : std::string_view();
    namespace fs = std::filesystem;
    const fs::path folder = scratchFile("paste_picture");
    std::error_code error;
    fs::remove_all(folder, error);
    fs::create_directories(folder, error);
    const fs::path file = folder / name;
    if (!writeScratch(file.string(), contents)) {
        fs::remove_all(folder, error);
        return;
    }
    scratch->copyFiles({file.string()});

    // As a paste over a tile reads it: the first picture file copied.
    const auto pasteboard = board::Pasteboard::general();
    const auto urls = pasteboard.fileURLs(board::imageType);
    const bool picture = extension != "txt";
    require(urls.size() == (picture ? 1u : 0u), "paste_picture",
            "a copied picture file is offered as a picture");
    require(pasteboard.fileURLs().size() == 1, "paste_picture", "a copied file is on the pasteboard");
    if (!urls.empty()) {
        const auto opened = board::imageFromFileURL(urls.front());
        if (opened) checkPicture(*opened, "paste_picture");
        const std::vector<std::uint8_t> bytes(contents.begin(), contents.end());
        require(sameDecoding(opened, Image::decode(bytes)), "paste_picture",
                "a copied picture file gives the picture its bytes hold");
    }
    fs::remove_all(folder, error);
}

} // namespace fuzz
