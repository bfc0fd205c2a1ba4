#include "tour/XDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/Xlib.h>

namespace {

Display* x(void* display) {
    return static_cast<Display*>(display);
}

std::optional<XDisplay::Place> find(Display* display, Window under, const std::string& name, int depth) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (depth > 4 || !XQueryTree(display, under, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XDisplay::Place> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* text = nullptr;
        if (XFetchName(display, children[i], &text) && text) {
            XWindowAttributes attributes;
            Window child = 0;
            XDisplay::Place place;
            if (name == text && XGetWindowAttributes(display, children[i], &attributes) &&
                XTranslateCoordinates(display, children[i], root, 0, 0, &place.x, &place.y, &child)) {
                place.width = static_cast<unsigned>(attributes.width);
                place.height = static_cast<unsigned>(attributes.height);
                found = place;
            }
            XFree(text);
        }
        if (!found) found = find(display, children[i], name, depth + 1);
    }
    if (children) XFree(children);
    return found;
}

} // namespace

std::unique_ptr<XDisplay> XDisplay::open(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (!display) return nullptr;
    return std::unique_ptr<XDisplay>(new XDisplay(display));
}

XDisplay::~XDisplay() {
    XCloseDisplay(x(display_));
}

std::optional<XDisplay::Place> XDisplay::window(const std::string& name) {
    return find(x(display_), DefaultRootWindow(x(display_)), name, 0);
}

void XDisplay::click(int px, int py) {
    XTestFakeMotionEvent(x(display_), -1, px, py, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, False, CurrentTime);
    XFlush(x(display_));
}
