#pragma once
// The X server side of the live window's test, kept apart from the test's own headers
// (Xlib's macros clash with theirs): finding a window by its name and pressing the pointer
// through XTest, as a person's mouse would.

#include <memory>
#include <optional>
#include <string>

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
    // Moves the pointer to a screen point and clicks the left button there.
    void click(int x, int y);

  private:
    explicit XDisplay(void* display) : display_(display) {}
    void* display_;
};
