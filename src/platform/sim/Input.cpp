// The simulated desktop's posted events: the pointer, clicks on elements and
// typing into the focused text input.

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/sim/DesktopInternal.h"
#include "platform/sim/Shell.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// The character a key of the US layout types, with and without Shift; 0 for none.
char16_t layoutCharacter(std::uint16_t keyCode, bool shift) {
    struct Key {
        std::uint16_t code;
        char plain;
        char shifted;
    };
    // Codes that are not listed give 0, and such a key types nothing unless its event carries a
    // string. Code 18, for example, gives '1', or '!' with Shift.
    static constexpr Key keys[] = {
        {0, 'a', 'A'},  {1, 's', 'S'},   {2, 'd', 'D'},  {3, 'f', 'F'},  {4, 'h', 'H'},   {5, 'g', 'G'},
        {6, 'z', 'Z'},  {7, 'x', 'X'},   {8, 'c', 'C'},  {9, 'v', 'V'},  {11, 'b', 'B'},  {12, 'q', 'Q'},
        {13, 'w', 'W'}, {14, 'e', 'E'},  {15, 'r', 'R'}, {16, 'y', 'Y'}, {17, 't', 'T'},  {18, '1', '!'},
        {19, '2', '@'}, {20, '3', '#'},  {21, '4', '$'}, {22, '6', '^'}, {23, '5', '%'},  {24, '=', '+'},
        {25, '9', '('}, {26, '7', '&'},  {27, '-', '_'}, {28, '8', '*'}, {29, '0', ')'},  {30, ']', '}'},
        {31, 'o', 'O'}, {32, 'u', 'U'},  {33, '[', '{'}, {34, 'i', 'I'}, {35, 'p', 'P'},  {37, 'l', 'L'},
        {38, 'j', 'J'}, {39, '\'', '"'}, {40, 'k', 'K'}, {41, ';', ':'}, {42, '\\', '|'}, {43, ',', '<'},
        {44, '/', '?'}, {45, 'n', 'N'},  {46, 'm', 'M'}, {47, '.', '>'}, {49, ' ', ' '},  {50, '`', '~'},
    };
    for (const auto& k : keys)
        if (k.code == keyCode) return static_cast<char16_t>(shift ? k.shifted : k.plain);
    return 0;
}

// The length is passed explicitly, so a zero unit does not end the text. ICU turns an unpaired
// surrogate into U+FFFD, which is why `deliverKey` holds back a trailing high surrogate.
std::string toUtf8(const std::u16string& units) {
    icu::UnicodeString s(reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()));
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A missing value and one that is not a string both give "", which Return treats as nothing to
// submit.
std::string valueText(const Node& n) {
    auto it = n.attributes.find("AXValue");
    if (it == n.attributes.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

} // namespace

// Turning events off also makes `canReadPointer` false, whatever `setPointerReadable` was given.
void Desktop::setEventsAvailable(bool available) {
    std::lock_guard lock(state_->mutex);
    state_->eventsAvailable = available;
}

void Desktop::setPointerReadable(bool readable) {
    std::lock_guard lock(state_->mutex);
    state_->pointerReadable = readable;
}

// These flags are what `flagsState` reports; key delivery goes by the flags in each event instead.
void Desktop::setHeldFlags(events::Flags flags) {
    std::lock_guard lock(state_->mutex);
    state_->heldFlags = flags;
}

// Moves the pointer without adding to `warps`, unlike `warp`.
void Desktop::setPointer(Point at) {
    std::lock_guard lock(state_->mutex);
    state_->pointer = at;
}

// Does nothing when no live application has this pid. A hook that returns true consumes the event,
// so neither key bindings nor typing see it.
void Desktop::setKeyHook(Pid pid, std::function<bool(Desktop&, const events::Event&)> hook) {
    std::lock_guard lock(state_->mutex);
    if (App* app = state_->liveApp(pid)) app->keyHook = std::move(hook);
}

std::vector<PostedEvent> Desktop::postedEvents() const {
    std::lock_guard lock(state_->mutex);
    return state_->posted;
}

std::shared_ptr<Pasteboard> Desktop::pasteboard() const {
    return state_->pasteboard;
}

// Pictures are PNG data in the order they were pasted; an application that received none gives an
// empty list.
std::vector<std::vector<std::uint8_t>> Desktop::pastedPictures(Pid pid) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->pastedPictures.find(pid);
    return it == state_->pastedPictures.end() ? std::vector<std::vector<std::uint8_t>>{} : it->second;
}

std::vector<Point> Desktop::warps() const {
    std::lock_guard lock(state_->mutex);
    return state_->warps;
}

bool Desktop::canCreateEvents() {
    std::lock_guard lock(state_->mutex);
    return state_->eventsAvailable;
}

bool Desktop::canReadPointer() {
    std::lock_guard lock(state_->mutex);
    return state_->eventsAvailable && state_->pointerReadable;
}

Point Desktop::pointer() {
    std::lock_guard lock(state_->mutex);
    return state_->pointer;
}

bool Desktop::warp(Point at) {
    std::lock_guard lock(state_->mutex);
    state_->pointer = at;
    state_->warps.push_back(at);
    return true;
}

std::uint32_t Desktop::pressedButtons() {
    std::lock_guard lock(state_->mutex);
    return state_->buttons;
}

// The requested source state makes no difference: the held flags are the same for all of them.
events::Flags Desktop::flagsState(events::SourceState) {
    std::lock_guard lock(state_->mutex);
    return state_->heldFlags;
}

// The event is recorded before the taps see it, so `postedEvents` lists it whatever they do with
// it.
void Desktop::post(events::TapLocation location, const events::Event& event) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back({location, 0, event});
    }
    // Events entering the stream pass the session's taps before any application.
    throughTaps(0, event);
}

// The front application is noted before the shell gets the event, so a key goes to the application
// that was in front when it arrived. Mouse events find their target by location instead.
void Desktop::deliverPosted(const events::Event& event) {
    Pid front;
    {
        std::lock_guard lock(state_->mutex);
        front = state_->front;
    }
    // This application's windows, monitors and hot key come first.
    if (shell().route(event, ownPid())) return;
    switch (event.type()) {
    case events::Type::keyDown:
    case events::Type::keyUp:
    case events::Type::flagsChanged:
        deliverKey(front, event);
        break;
    default:
        deliverMouse(event);
        break;
    }
}

// Skips the taps and the shell. Every event is recorded, without a tap location, but just key-down
// and key-up are delivered.
void Desktop::postToPid(Pid pid, const events::Event& event) {
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back({std::nullopt, pid, event});
    }
    if (event.type() == events::Type::keyDown || event.type() == events::Type::keyUp) deliverKey(pid, event);
}

// An event is offered to the application's hook, then to its key bindings, then to the focused
// text input, and the first taker ends the chain. The hook and behaviours run with this method's
// lock released, since they may call back into the desktop; what they need is copied out first.
void Desktop::deliverKey(Pid pid, const events::Event& event) {
    std::function<bool(Desktop&, const events::Event&)> hook;
    std::optional<Behaviour> chord;
    NodeId chordOn = 0;
    {
        std::lock_guard lock(state_->mutex);
        App* app = state_->liveApp(pid);
        if (!app) return;
        hook = app->keyHook;
        // Modifiers must match exactly within the mask, so a Command binding does not fire for
        // Command-Shift. The first matching binding wins.
        if (event.type() == events::Type::keyDown)
            for (const auto& binding : app->description.keyBindings)
                if (binding.keyCode == event.keyCode() &&
                    (event.flags() & events::modifierMask) == (binding.flags & events::modifierMask)) {
                    chord = binding.behaviour;
                    // Without a focused window the behaviour runs on the application's own node.
                    chordOn = app->focusedWindow ? app->focusedWindow : app->node;
                    break;
                }
    }
    if (hook && hook(*this, event)) return;
    if (chord) {
        runBehaviour(chordOn, *chord);
        return;
    }
    if (event.type() != events::Type::keyDown) return;
    NodeId submittedIn = 0;
    Behaviour submitted;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        // Looked up afresh, because the lock was released while the hook ran and the application
        // or its focus may have changed.
        App* app = st.liveApp(pid);
        if (!app) return;
        Node* field = st.node(app->focused);
        if (!field || field->removed || !st.isTextInput(*field)) return;
        events::Flags flags = event.flags();
        std::uint16_t code = event.keyCode();
        // Command-V pastes: the pasteboard's text at the caret, else its picture.
        if (code == events::key::v &&
            (flags & events::modifierMask & ~events::alphaShiftFlag) == events::commandFlag) {
            auto& board = *st.pasteboard;
            if (auto text = board.data(pasteboard::stringType)) {
                internal::replaceSelectionLocked(st, *field, std::string(text->begin(), text->end()));
            } else if (auto png = board.data(pasteboard::pngType)) {
                // Pasted pictures are kept per application; the field's text stays as it is.
                st.pastedPictures[pid].push_back(*png);
            } else if (auto tiff = board.data(pasteboard::tiffType)) {
                // TIFF is converted so that the list holds PNG data alone. A picture that can't be
                // decoded or encoded adds nothing.
                auto image = Pasteboard::decodeTIFF(*tiff);
                if (auto data = image ? image->pngData() : std::nullopt)
                    st.pastedPictures[pid].push_back(*data);
            }
        }
        // Caps Lock is masked out, so it doesn't block the shortcut, while another modifier such
        // as Shift does.
        const bool commandOnly =
            (flags & events::modifierMask & ~events::alphaShiftFlag) == events::commandFlag;
        // Command-A selects the whole value; Command-C copies the selection (with nothing selected the
        // pasteboard keeps what it holds).
        if (code == events::key::a && commandOnly) internal::selectAllLocked(*field);
        if (code == events::key::c && commandOnly)
            if (std::string selected = internal::selectedTextOf(*field); !selected.empty())
                st.pasteboard->copyText(selected);
        // Command-V, Command-A and Command-C have done their work above and end up here, which
        // keeps their letters from being typed as well.
        if (flags & (events::commandFlag | events::controlFlag)) {
            // shortcuts, not text
        } else if (code == events::key::returnKey || code == events::key::enter) {
            // Shift-Return inserts a line break even where Return submits.
            if ((flags & events::shiftFlag) || !app->description.submitOnReturn) {
                internal::replaceSelectionLocked(st, *field, "\n");
            } else {
                std::string text = valueText(*field);
                // An empty field submits nothing: no text is recorded and `onSubmit` does not run.
                if (!text.empty()) {
                    app->sent.push_back(text);
                    st.storeLocked(*field, "AXValue", std::string());
                    // The stored range refers to the text just cleared; without one the caret
                    // counts as being at the end.
                    field->attributes.erase("AXSelectedTextRange");
                    submittedIn = field->id;
                    // Filled with the text read before the field was cleared, and run once the
                    // lock is released.
                    submitted = internal::filled(field->onSubmit, {{"{message}", text}});
                }
            }
        } else if (code == events::key::deleteKey && event.unicodeString().empty()) {
            internal::deleteBackwardLocked(st, *field);
        } else {
            // The event's own string wins over the key code; the US layout is used just when the
            // string is empty.
            std::u16string units = event.unicodeString();
            if (units.empty()) {
                char16_t c = layoutCharacter(code, flags & events::shiftFlag);
                if (c) units.push_back(c);
            }
            // A surrogate pair may come as two events, one unit each.
            units = app->pendingSurrogate + units;
            app->pendingSurrogate.clear();
            // A high surrogate at the end waits for its other half. U+1F600 sent as 0xD83D and
            // then 0xDE00 inserts nothing on the first event and the whole character on the
            // second.
            if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
                app->pendingSurrogate = units.substr(units.size() - 1);
                units.pop_back();
            }
            if (!units.empty()) internal::replaceSelectionLocked(st, *field, toUtf8(units));
        }
    }
    flush();
    if (submittedIn) runBehaviour(submittedIn, submitted);
}

// Every mouse event moves the pointer, but only the left button acts on elements: down raises,
// activates and focuses, up may press. The press is decided under the lock and carried out after
// it is released.
void Desktop::deliverMouse(const events::Event& event) {
    NodeId pressed = 0;
    {
        std::lock_guard lock(state_->mutex);
        auto& st = *state_;
        Point at = event.location();
        st.pointer = at;
        // Left, right and other buttons are bits 1, 2 and 4. Left down and then right down gives
        // 3, and left up leaves 2. Moves and drags keep the bit at 0 and change no button.
        std::uint32_t bit = 0;
        switch (event.type()) {
        case events::Type::leftMouseDown:
        case events::Type::leftMouseUp:
            bit = 1;
            break;
        case events::Type::rightMouseDown:
        case events::Type::rightMouseUp:
            bit = 2;
            break;
        case events::Type::otherMouseDown:
        case events::Type::otherMouseUp:
            bit = 4;
            break;
        default:
            break;
        }
        bool down = event.type() == events::Type::leftMouseDown ||
                    event.type() == events::Type::rightMouseDown ||
                    event.type() == events::Type::otherMouseDown;
        bool up = event.type() == events::Type::leftMouseUp || event.type() == events::Type::rightMouseUp ||
                  event.type() == events::Type::otherMouseUp;
        if (down) st.buttons |= bit;
        if (up) st.buttons &= ~bit;

        if (event.type() == events::Type::leftMouseDown) {
            NodeId hit = st.hitTestGlobal(at);
            // Kept for the matching button-up, which presses only if it lands on the same node.
            st.mouseDownTarget = hit;
            Node* n = st.node(hit);
            App* app = n ? st.appOf(*n) : nullptr;
            if (app) {
                // A click brings its window and application forward.
                if (NodeId window = st.windowOf(hit))
                    st.raiseLocked(*app, window);
                else if (n->isWindow)
                    st.raiseLocked(*app, hit);
                st.activateNowLocked(app->pid);
                // Clicking a node that can't take focus leaves the focused element as set by the
                // steps above.
                if (n->settable.count("AXFocused")) st.setFocusLocked(*app, hit);
            }
        } else if (event.type() == events::Type::leftMouseUp) {
            NodeId hit = st.hitTestGlobal(at);
            // Releasing over another node cancels the click. The test for 0 keeps a down and an up
            // that both hit nothing from counting as one.
            if (hit && hit == st.mouseDownTarget) {
                // The click presses the nearest pressable element around the point.
                NodeId cur = hit;
                // A click on a label inside a button climbs from the label to the button and
                // presses that. The climb stops at the application node, and the step limit ends
                // it even if the parent links form a loop.
                for (int depth = 0; depth < 256 && cur; ++depth) {
                    const Node* n = st.node(cur);
                    if (!n || n->isApp) break;
                    if (n->actions.count("AXPress")) {
                        pressed = cur;
                        break;
                    }
                    cur = n->parent;
                }
            }
            // Cleared after each release, so a second button-up without a button-down presses
            // nothing.
            st.mouseDownTarget = 0;
        }
    }
    flush();
    if (pressed) press(pressed, "AXPress");
}

} // namespace platform::sim
