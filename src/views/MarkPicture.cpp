#include "views/MarkPicture.h"

#include <algorithm>
#include <cmath>

using platform::gfx::Rect;

Rect MarkPicture::frame(Rect square, double scale, double dx, double dy) const {
    const double w = image.size().width, h = image.size().height;
    const Rect s = square.standardized();
    if (!(std::isfinite(w) && w > 0 && std::isfinite(h) && h > 0) || !std::isfinite(scale))
        return {s.midX(), s.midY(), 0, 0};
    const double fit = std::min(s.width() / w, s.height() / h) * scale;
    const double fw = w * fit, fh = h * fit;
    return {s.midX() - fw / 2 + dx, s.midY() - fh / 2 + dy, fw, fh};
}
