#pragma once
// Floating panels: borderless windows above the ordinary ones, the windows the
// application shows its tiles, previews and ghosts in.
//
// Frames are in screen coordinates (Screen.h: origin bottom-left, y up). The
// content is an abstract `PanelContent` (the view layer's host implements it):
// it draws into a display-list node in its own coordinates (origin top-left,
// y down) and receives the panel's mouse and key events. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/DisplayList.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Event.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

// Window levels: a window is above every window of a lower level.
namespace level {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
inline constexpr int mainMenu = 24;
inline constexpr int statusBar = 25;
inline constexpr int popUpMenu = 101;
} // namespace level

// Collection behaviour bits (how a window joins Spaces and full-screen windows).
using CollectionBehavior = std::uint32_t;
namespace collection {
inline constexpr CollectionBehavior canJoinAllSpaces = 1 << 0;
inline constexpr CollectionBehavior stationary = 1 << 4;
inline constexpr CollectionBehavior fullScreenAuxiliary = 1 << 8;
} // namespace collection

// Style mask bits.
using StyleMask = std::uint32_t;
namespace style {
inline constexpr StyleMask borderless = 0;
inline constexpr StyleMask titled = 1 << 0;
inline constexpr StyleMask nonactivatingPanel = 1 << 7;
} // namespace style

class Panel;

// What a panel shows and how it takes the mouse and keys.
class PanelContent {
  public:
    virtual ~PanelContent() = default;
    // The size the content would like; zero when it has no preference.
    virtual gfx::Size fittingSize() { return {}; }
    // The content drawn at `size`, in its own coordinates (origin top-left).
    virtual gfx::Node draw(gfx::Size size) = 0;
    // A number that moves whenever what `draw` gives may have changed (at the same size), so a
    // watcher of the screen can tell a change without drawing; none when the content cannot
    // tell, and only drawing it shows a change.
    virtual std::optional<std::uint64_t> generation() { return std::nullopt; }
    // Whether a mouse event at a point of the content (origin top-left) is
    // the content's; when not, the panel drops the event.
    virtual bool hitTest(gfx::Point point) { return true; }
    // Whether the first click on an inactive application's panel acts.
    virtual bool acceptsFirstMouse(const Event& event) { return true; }
    virtual void mouseDown(const Event& event) {}
    virtual void mouseUp(const Event& event) {}
    virtual void mouseDragged(const Event& event) {}
    virtual void rightMouseDown(const Event& event) {}
    virtual void rightMouseUp(const Event& event) {}
    virtual void mouseMoved(const Event& event) {}
    virtual void mouseEntered(const Event& event) {}
    virtual void mouseExited(const Event& event) {}
    virtual void keyDown(const Event& event) {}
    // The panel the content is shown in changed (none: taken off it).
    virtual void movedToPanel(Panel* panel) {}
    // The panel's size changed (its content's geometry, on which AppKit rebuilds a view's
    // tracking areas).
    virtual void resized(gfx::Size size) {}
};

class Panel : public std::enable_shared_from_this<Panel> {
  public:
    // A panel whose content has the given rectangle (screen coordinates); not
    // on screen until ordered in.
    static std::shared_ptr<Panel> make(gfx::Rect contentRect, StyleMask styleMask);
    virtual ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // A borderless panel becomes key only when a subclass allows it; a panel
    // never becomes main unless a subclass allows it.
    virtual bool canBecomeKey() const;
    virtual bool canBecomeMain() const { return false; }

    std::uint32_t windowNumber() const { return number_; }
    StyleMask styleMask() const { return style_; }

    gfx::Rect frame() const { return frame_; }
    // Moves and resizes; posts the move notification when the origin changed and tells the
    // content at once when the size changed.
    void setFrame(gfx::Rect frame, bool display = true);
    void setFrameOrigin(gfx::Point origin);

    int level() const { return level_; }
    void setLevel(int level);
    CollectionBehavior collectionBehavior() const { return collection_; }
    void setCollectionBehavior(CollectionBehavior behaviour) { collection_ = behaviour; }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool ignoresMouseEvents() const { return ignoresMouse_; }
    void setIgnoresMouseEvents(bool ignores) { ignoresMouse_ = ignores; }
    bool hasShadow() const { return shadow_; }
    void setHasShadow(bool shadow) { shadow_ = shadow; }
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }
    bool becomesKeyOnlyIfNeeded() const { return keyOnlyIfNeeded_; }
    void setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded) { keyOnlyIfNeeded_ = onlyIfNeeded; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    std::optional<gfx::Color> backgroundColor() const { return background_; }
    void setBackgroundColor(std::optional<gfx::Color> color) { background_ = color; }
    // "darkAqua", "aqua" or empty (the system's).
    const std::string& appearance() const { return appearance_; }
    void setAppearance(std::string name) { appearance_ = std::move(name); }

    // Puts the panel in front of the others of its level whether or not this
    // application is active; it does not activate the application.
    void orderFrontRegardless();
    void orderOut();
    bool isVisible() const { return visible_; }
    // Makes the panel the key window when it can become key (it then gets the
    // key events); the panel that was key resigns.
    void makeKey();
    void resignKey();
    bool isKey() const;

    // The screen that holds most of the panel; none off every screen.
    std::optional<Screen> screen() const;
    // Window coordinates (origin bottom-left of the panel) to screen and back.
    gfx::Point convertToScreen(gfx::Point inWindow) const;
    gfx::Point convertFromScreen(gfx::Point onScreen) const;
    // A window point to the content's coordinates (origin top-left, y down).
    gfx::Point contentPoint(gfx::Point inWindow) const;

    // Starts moving the panel with the pointer from a left mouse-down: every
    // drag moves it by the pointer's movement until the button is released.
    void performDrag(const Event& mouseDown);

    void setContent(std::shared_ptr<PanelContent> content);
    const std::shared_ptr<PanelContent>& content() const { return content_; }

    // Notifications, delivered on the main loop; the token removes them.
    ObserverToken observeDidMove(std::function<void()> fn);
    ObserverToken observeDidResignKey(std::function<void()> fn);
    void removeObserver(ObserverToken token);

  protected:
    Panel(gfx::Rect contentRect, StyleMask styleMask);
    template <class P, class... Args> friend std::shared_ptr<P> makePanel(Args&&... args);

  private:
    friend class PanelAccess;
    std::uint32_t number_ = 0;
    StyleMask style_;
    gfx::Rect frame_;
    int level_ = level::normal;
    CollectionBehavior collection_ = 0;
    double alpha_ = 1;
    bool ignoresMouse_ = false;
    bool shadow_ = true;
    bool movableByBackground_ = false;
    bool hidesOnDeactivate_ = true;
    bool keyOnlyIfNeeded_ = false;
    bool opaque_ = true;
    std::optional<gfx::Color> background_;
    std::string appearance_;
    bool visible_ = false;
    std::shared_ptr<PanelContent> content_;
};

// Hands a new panel to the window system (makePanel and Panel::make call it).
void registerPanel(const std::shared_ptr<Panel>& panel);

// Makes a panel of a subclass (one with its own canBecomeKey, say); the
// subclass's constructor takes the content rectangle and style mask first.
template <class P, class... Args> std::shared_ptr<P> makePanel(Args&&... args) {
    std::shared_ptr<P> panel(new P(std::forward<Args>(args)...));
    registerPanel(panel);
    return panel;
}

} // namespace platform::ui
