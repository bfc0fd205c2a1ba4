/*
 * Parses SVG text held in memory and paints it through cairo into an image. Both public paths go
 * through one loader, and each call parses the text afresh and keeps nothing afterwards. Failures
 * of any kind come back as an empty result, with librsvg's error details dropped.
 */
#include "platform/gfx/Svg.h"

#include "platform/gfx/CairoBridge.h"

#include <librsvg/rsvg.h>

#include <cmath>

namespace platform::gfx::svg {

namespace {

struct HandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
using HandlePtr = std::unique_ptr<RsvgHandle, HandleDeleter>;

HandlePtr load(std::string_view document) {
    if (document.empty() || document.size() > Image::maxEncodedBytes) return nullptr;
    // Loading from a stream with no base file leaves the handle without a base address, and
    // librsvg then refuses every reference that is not a data: address.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(document.data(), gssize(document.size()), nullptr);
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    // The synchronous load has finished reading, so the stream can go; it only borrowed the
    // caller's bytes, which need not outlive this call.
    g_object_unref(stream);
    if (error) g_error_free(error);
    return HandlePtr(handle);
}

} // namespace

std::optional<Size> intrinsicSize(std::string_view document) {
    HandlePtr handle = load(document);
    if (!handle) return std::nullopt;
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) return std::nullopt;
    // The negated comparisons also turn away NaN.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
    return Size{w, h};
}

std::optional<Image> render(std::string_view document, Size size, double scale) {
    if (!(size.width > 0) || !(size.height > 0) || !(scale > 0)) return std::nullopt;
    // A partly covered last pixel still counts: 10.2 points at scale 1.5 is 15.3, giving 16
    // pixels.
    double pw = std::ceil(size.width * scale), ph = std::ceil(size.height * scale);
    // Checked before parsing, and infinity fails here too, so the later casts to int stay in
    // range.
    if (!(pw <= Image::maxSide) || !(ph <= Image::maxSide)) return std::nullopt;
    HandlePtr handle = load(document);
    if (!handle) return std::nullopt;
    auto surface = cairo::newSurface(int(pw), int(ph));
    if (!surface) return std::nullopt;
    cairo::ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    // The viewport is in points because the context's scale already maps points to pixels.
    RsvgRectangle viewport{0, 0, size.width, size.height};
    GError* error = nullptr;
    bool ok = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
    if (error) g_error_free(error);
    if (!ok || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    cr.reset();
    return cairo::imageOf(surface.get(), size);
}

std::optional<Image> render(std::string_view document, double scale) {
    auto size = intrinsicSize(document);
    if (!size) return std::nullopt;
    return render(document, *size, scale);
}

} // namespace platform::gfx::svg
