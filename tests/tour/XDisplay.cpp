/*
 * Drives an X server through Xlib and XTest on a connection that the header holds as a plain
 * pointer, so that Xlib's macros stay in here. Window lookup yields a rectangle in root
 * coordinates, the same coordinates that capturing, moving and clicking take. Input requests are
 * flushed at the end of each call, without waiting for a program to react. The clipboard is
 * separate: it opens a second connection by the stored display name, and once its thread runs,
 * only that thread uses the connection until it is joined.
 */
#include "tour/XDisplay.h"

#include <X11/extensions/XTest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

Display* x(void* display) {
    return static_cast<Display*>(display);
}

// Searches depth first and returns the first match in the server's stacking order, bottom window
// first. A child's own name is tested before its descendants. The root is depth 0 and depth 4 is
// the last one queried, so windows up to five levels below the root are found, enough to reach
// past a window manager's frames.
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
    return std::unique_ptr<XDisplay>(new XDisplay(display, name));
}

// The owner of the clipboard: a window of its own connection that answers each request for
// the text (as UTF-8 or Latin-1 text, or the list of the kinds it has) on its own thread.
struct XDisplay::Clipboard {
    Display* display = nullptr;
    Window window = 0;
    std::string text;
    std::atomic<bool> stop{false};
    std::thread thread;

    void answer(const XSelectionRequestEvent& request) {
        const Atom targets = XInternAtom(display, "TARGETS", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        // Older clients may send no property; by convention the target's name then serves as the
        // property.
        const Atom property = request.property != None ? request.property : request.target;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = request.display;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that the conversion was refused. It stays so for a target other
        // than the three handled below, and the reply is still sent so that the requestor does not
        // wait in vain.
        reply.xselection.property = None;
        if (request.target == targets) {
            Atom kinds[] = {targets, utf8, XA_STRING};
            // Xlib takes format 32 data as an array of longs, which is what Atom is, so the list
            // can be passed as it stands.
            XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(kinds), 3);
            reply.xselection.property = property;
        } else if (request.target == utf8 || request.target == XA_STRING) {
            XChangeProperty(display, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.xselection.property = property;
        }
        XSendEvent(display, request.requestor, False, 0, &reply);
        XFlush(display);
    }

    void run() {
        while (!stop.load()) {
            // XNextEvent blocks on an empty queue, so it is called only while events are pending;
            // otherwise the loop could not notice the stop flag.
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The thread must end before its connection is closed. A board whose setup failed has no
    // thread to join and perhaps no connection.
    ~Clipboard() {
        stop = true;
        if (thread.joinable()) thread.join();
        if (display) XCloseDisplay(display);
    }
};

XDisplay::XDisplay(void* display, std::string name) : display_(display), name_(std::move(name)) {}

XDisplay::~XDisplay() {
    clipboard_.reset();
    XCloseDisplay(x(display_));
}

bool XDisplay::holdClipboard(const std::string& text) {
    // The earlier text is given up first, so after a failure this object holds no clipboard at
    // all.
    clipboard_.reset();
    auto board = std::make_unique<Clipboard>();
    board->display = XOpenDisplay(name_.c_str());
    if (!board->display) return false;
    board->text = text;
    board->window =
        XCreateSimpleWindow(board->display, DefaultRootWindow(board->display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(board->display, "CLIPBOARD", False);
    XSetSelectionOwner(board->display, clipboard, board->window, CurrentTime);
    XSync(board->display, False);
    if (XGetSelectionOwner(board->display, clipboard) != board->window) return false;
    // The thread keeps a bare pointer, which stays valid because moving the unique_ptr does not
    // move the board. Text and window are set before the thread starts.
    board->thread = std::thread([b = board.get()] { b->run(); });
    clipboard_ = std::move(board);
    return true;
}

std::optional<XDisplay::Place> XDisplay::window(const std::string& name) {
    return find(x(display_), DefaultRootWindow(x(display_)), name, 0);
}

std::vector<unsigned char> XDisplay::capture(const Place& place) {
    std::vector<unsigned char> rgba;
    XImage* image = XGetImage(x(display_), DefaultRootWindow(x(display_)), place.x, place.y, place.width,
                              place.height, AllPlanes, ZPixmap);
    if (!image) return rgba;
    rgba.reserve(static_cast<std::size_t>(place.width) * place.height * 4);
    for (unsigned row = 0; row < place.height; ++row)
        for (unsigned column = 0; column < place.width; ++column) {
            const unsigned long pixel = XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            // The shifts fit a layout with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
            // 7: pixel 0x336699 becomes 0x33, 0x66, 0x99, 255.
            rgba.push_back(static_cast<unsigned char>((pixel & image->red_mask) >> 16));
            rgba.push_back(static_cast<unsigned char>((pixel & image->green_mask) >> 8));
            rgba.push_back(static_cast<unsigned char>(pixel & image->blue_mask));
            rgba.push_back(255);
        }
    XDestroyImage(image);
    return rgba;
}

void XDisplay::move(int px, int py) {
    // Screen -1 means the one the pointer is on now.
    XTestFakeMotionEvent(x(display_), -1, px, py, CurrentTime);
    XFlush(x(display_));
}

bool XDisplay::chord(const std::vector<std::string>& keys) {
    std::vector<KeyCode> codes;
    for (const auto& name : keys) {
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(x(display_), sym);
        // All names are resolved before the first press, so an unknown one returns without leaving
        // a key held down.
        if (!code) return false;
        codes.push_back(code);
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(x(display_), code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(x(display_), *it, False, CurrentTime);
    XFlush(x(display_));
    return true;
}

void XDisplay::click(int px, int py) {
    XTestFakeMotionEvent(x(display_), -1, px, py, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, True, CurrentTime);
    XTestFakeButtonEvent(x(display_), 1, False, CurrentTime);
    XFlush(x(display_));
}
