#pragma once
// The X server side of the live window's test, kept apart from the test's own headers
// (Xlib's macros clash with theirs): finding a window by its name, moving and pressing the
// pointer and the keys through XTest, as a person's mouse and keyboard would, and holding the
// display's clipboard as another program there does after a copy.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class XDisplay {
  public:
    struct Place {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
    };

    // None when the display cannot be opened.
    static std::unique_ptr<XDisplay> open(const std::string& name);
    ~XDisplay();

    // The top-level window with this name: where it is on the screen and its size.
    std::optional<Place> window(const std::string& name);
    // What the screen shows in a rectangle, as RGBA bytes row by row; empty when it cannot be read.
    std::vector<unsigned char> capture(const Place& place);
    // Moves the pointer to a screen point and clicks the left button there.
    void click(int x, int y);
    void move(int x, int y);
    // Presses the keys named (X key names: "Super_L", "v") in order and lets them go in the
    // reverse order; false when a name has no key on this display.
    bool chord(const std::vector<std::string>& keys);
    // Takes the display's clipboard with this text and answers the requests for it from a
    // connection and thread of its own until this object ends; false when it cannot.
    bool holdClipboard(const std::string& text);

  private:
    struct Clipboard;
    XDisplay(void* display, std::string name);
    void* display_;
    std::string name_;
    std::unique_ptr<Clipboard> clipboard_;
};
