#pragma once
// The simulated desktop's general pasteboard. Tests (and the simulated
// applications) write to it as other applications would: every write raises
// the change count.

#include <mutex>

#include "platform/pasteboard.h"

namespace platform::sim {

class Pasteboard final : public pasteboard::Backend {
  public:
    // --- scripting: another application copies ---------------------------------
    // Text, with further (empty) types beside it, such as the concealed type.
    void copyText(const std::string& text, const std::vector<std::string>& alsoTypes = {});
    // Files, as the file manager copies them: one item per file with its
    // address and, as text, its name.
    void copyFiles(const std::vector<std::string>& paths);
    // One item with data of one type.
    void copyData(std::string_view type, const pasteboard::Data& data);
    // While set, PNG data cannot be made from TIFF data.
    void setPNGConversionFails(bool fails);

    // --- pasteboard::Backend ---------------------------------------------------------
    std::int64_t changeCount() override;
    std::optional<std::vector<std::string>> types() override;
    std::optional<pasteboard::Data> data(std::string_view type) override;
    std::int64_t clearContents() override;
    std::int64_t declareTypes(const std::vector<std::string>& types) override;
    bool setData(const pasteboard::Data& data, std::string_view type) override;
    std::vector<std::string> fileURLs(std::optional<std::string_view> conformingTo) override;
    std::optional<gfx::Image> image() override;
    std::optional<pasteboard::Data> tiffRepresentation(const gfx::Image& image) override;
    std::optional<pasteboard::Data> pngFromTIFF(const pasteboard::Data& tiff) override;

    // TIFF data decoded (the decoder's size limits apply); none when it does not decode.
    static std::optional<gfx::Image> decodeTIFF(const pasteboard::Data& tiff);
    // Whether a file's content type, told by its name's extension, conforms to
    // a type ("public.image", "public.png", ...).
    static bool conforms(std::string_view path, std::string_view type);

  private:
    struct Entry {
        std::string type;
        std::optional<pasteboard::Data> data; // none: declared, not yet given
    };
    using Item = std::vector<Entry>;
    std::int64_t bumpLocked() { return ++changeCount_; }

    mutable std::mutex mutex_;
    std::vector<Item> items_;
    std::int64_t changeCount_ = 0;
    bool pngFails_ = false;
};

} // namespace platform::sim
