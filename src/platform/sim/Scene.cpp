// The scene of the simulated screen: what its picture would show, summed up
// without drawing, so that a window showing the screen redraws only when it
// changed. It reads the same things ScreenPicture.cpp draws.

#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/loop/Clock.h"
#include "platform/sim/Desktop.h"
#include "platform/sim/ShellState.h"
#include "platform/sim/State.h"

namespace platform::sim {

namespace {

// FNV-1a over the bytes of the values fed to it.
class Digest {
  public:
    // Order matters, because each byte is mixed in before the multiplication: the same values fed
    // in another order give another digest. Unsigned overflow wraps, as the hash needs.
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 1099511628211ull;
        }
    }
    // Hashes the bytes as stored, so the type counts as well as the value. The assertion keeps out
    // structs, whose padding bytes could differ between equal values.
    template <class T> void number(T n) {
        static_assert(std::is_arithmetic_v<T>);
        bytes(&n, sizeof n);
    }
    void text(std::string_view s) {
        // The length goes first so that neighbouring texts stay apart: "ab" then "c" differs from
        // "a" then "bc".
        number(s.size());
        bytes(s.data(), s.size());
    }
    void rect(const gfx::Rect& r) {
        number(r.minX()), number(r.minY()), number(r.width()), number(r.height());
    }
    void stored(const Stored& v) {
        // The index of the alternative goes first, so values of different types with the same
        // bytes differ. An alternative without a branch below adds its index only.
        number(v.index());
        std::visit(
            [this](const auto& x) {
                using T = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<T, std::string>)
                    text(x);
                else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>)
                    number(x);
                else if constexpr (std::is_same_v<T, Ref>)
                    number(x.id);
                else if constexpr (std::is_same_v<T, Refs>)
                    for (const auto& r : x.items)
                        number(r.id);
                else if constexpr (std::is_same_v<T, Point>)
                    number(x.x), number(x.y);
                else if constexpr (std::is_same_v<T, Size>)
                    number(x.width), number(x.height);
                else if constexpr (std::is_same_v<T, Rect>)
                    number(x.origin.x), number(x.origin.y), number(x.size.width), number(x.size.height);
                else if constexpr (std::is_same_v<T, Range>)
                    number(x.location), number(x.length);
                else if constexpr (std::is_same_v<T, ax::Url>)
                    text(x.text);
                else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                    for (const auto& s : x)
                        text(s);
            },
            v);
    }
    std::uint64_t value() const { return value_; }

  private:
    std::uint64_t value_ = 14695981039346656037ull;
};

// A window and everything shown in it.
void digestTree(Digest& digest, const Desktop::State& st, const Node& n, int depth) {
    // Bounds the recursion should the tree be very deep or contain a loop; nodes further down do
    // not affect the digest.
    if (depth > 64) return;
    digest.number(n.id);
    for (const auto& [name, value] : n.attributes) {
        digest.text(name);
        digest.stored(value);
    }
    for (NodeId c : st.visibleChildren(n))
        if (const Node* child = st.node(c); child && !child->removed)
            digestTree(digest, st, *child, depth + 1);
    // Closes the node, so that the nesting counts: a child of the last node and a sibling after it
    // give different digests.
    digest.number(-1);
}

// Takes the first of the three attributes that holds a non-empty string; an empty title falls
// through to the description. The pointer leads into the node, so use it only under the state's
// mutex.
const std::string* titleOf(const Node& n) {
    for (const char* name : {"AXTitle", "AXDescription", "AXValue"}) {
        auto it = n.attributes.find(name);
        if (it == n.attributes.end()) continue;
        if (auto* s = std::get_if<std::string>(&it->second); s && !s->empty()) return s;
    }
    return nullptr;
}

// The first visible node, front window first and in tree order, whose title begins with `title`.
// A window counts only when nothing inside it has the title: a browser window is titled after
// its selected tab, and the tab is what such a title names.
const Node* findTitled(const Desktop::State& st, std::string_view title, bool windowsAndTabs) {
    // Set once and then tested at each step, which ends the whole search at the first match.
    const Node* found = nullptr;
    auto visit = [&](auto& self, const Node& n, int depth) -> void {
        if (found || depth > 64) return;
        const std::string* t = titleOf(n);
        const auto role = st.role(n);
        // The restriction concerns what may match, not where to look: children of other nodes are
        // still visited.
        const bool kind =
            !windowsAndTabs || n.isWindow || role == std::optional<std::string>("AXRadioButton");
        // A frame is required because elementTitled() reads it without asking again. An empty
        // search title matches any node with a title and a frame.
        const bool titled = t && kind && t->starts_with(title) && st.frame(n);
        // Other nodes match before their children, windows only after them. If a window "News -
        // Browser" holds a tab "News", searching for "News" finds the tab.
        if (titled && !n.isWindow) {
            found = &n;
            return;
        }
        for (NodeId c : st.visibleChildren(n))
            if (const Node* child = st.node(c); child && !child->removed) self(self, *child, depth + 1);
        if (titled && !found) found = &n;
    };
    // Windows that are off screen, or whose application is hidden or terminated, are skipped with
    // all they contain.
    for (NodeId id : st.zOrder) {
        const Node* n = st.node(id);
        if (!n || n->removed || !st.onScreen(*n)) continue;
        const App* app = st.appOf(*n);
        if (!app || app->hidden || app->terminated) continue;
        visit(visit, *n, 0);
        if (found) break;
    }
    return found;
}

// A panel's or a custom menu row's content: its generation, or what it draws when it
// reports none.
void show(Shell::Scene& scene, const std::shared_ptr<ui::PanelContent>& content, gfx::Size size) {
    // A generation spares the drawing: the content is compared by identity and number. Otherwise
    // the drawing itself is kept and compared.
    if (auto generation = content->generation())
        scene.shown.push_back({content, *generation});
    else
        scene.drawn.push_back(content->draw(size));
}

} // namespace

// The content's identity counts besides its generation: two different contents that both report 3
// are not the same picture.
bool operator==(const Shell::Scene& a, const Shell::Scene& b) {
    if (a.digest != b.digest || a.drawn != b.drawn || a.shown.size() != b.shown.size()) return false;
    for (std::size_t i = 0; i < a.shown.size(); ++i) {
        const auto& x = a.shown[i];
        const auto& y = b.shown[i];
        // Neither ordering before the other means that both share one owner, which works without
        // comparing the objects.
        if (x.generation != y.generation || x.content.owner_before(y.content) ||
            y.content.owner_before(x.content))
            return false;
    }
    return true;
}

// Sums up most of the screen in one digest and keeps panel and menu contents beside it. A new kind
// of thing shown on the screen must be added here, or its changes go unnoticed.
Shell::Scene Shell::scene() {
    auto& d = *d_;
    Scene scene;
    Digest digest;
    for (const auto& screen : d.screens)
        digest.rect(screen.frame);
    {
        // Held for the desktop's windows only; the contents further down may draw, and do so after
        // its release.
        std::lock_guard lock(d.desktop.state_->mutex);
        const auto& st = *d.desktop.state_;
        // Which application is in front and which window has the focus are fed as well, so a
        // change of either alone makes a new scene.
        digest.number(st.front);
        for (NodeId id : st.zOrder) {
            const Node* n = st.node(id);
            if (!n || n->removed || !st.onScreen(*n)) continue;
            const App* app = st.appOf(*n);
            if (!app || app->hidden || app->terminated) continue;
            digest.number(app->focusedWindow == n->id);
            digestTree(digest, st, *n, 0);
        }
        digest.number(st.pointer.x), digest.number(st.pointer.y);
    }

    // The panels are fed in their order, so raising one changes the digest although no frame
    // moved.
    for (const auto& panel : d.ordered()) {
        digest.number(panel->windowNumber());
        digest.rect(panel->frame());
        digest.number(panel->alpha());
        // The content of a fully transparent panel is not asked for, which also saves drawing it.
        if (auto content = panel->content(); content && panel->alpha() > 0)
            show(scene, content, panel->frame().size);
    }

    for (auto* item : d.statusItems) {
        auto* button = item->button();
        if (!button) continue;
        if (auto frame = shell::statusButtonFrame(d, item)) digest.rect(*frame);
        digest.number(button->isHighlighted());
        // The image is represented by its name, so a change is noticed when the name changes.
        if (const auto& img = button->image()) digest.text(img->name);
    }

    for (auto* t : d.menus) {
        if (!t->open) continue;
        digest.rect(shell::menuFrame(*t));
        // The address serves as the highlighted item's identity; with nothing highlighted it is
        // zero.
        digest.number(reinterpret_cast<std::uintptr_t>(t->highlighted.get()));
        for (auto& [item, row] : shell::menuLayout(*t)) {
            digest.rect(row);
            digest.text(item->title());
            digest.number(item->isEnabled());
            digest.number(static_cast<int>(item->state()));
            digest.text(shell::keyText(*item));
            if (auto view = item->view()) show(scene, view, row.size);
        }
    }

    // The cursor's name stands for its shape; its position was fed with the desktop state.
    digest.text(d.cursor.name());
    // The menu bar's clock shows minutes.
    digest.number(std::floor(clock::now() / 60));
    scene.digest = digest.value();
    return scene;
}

} // namespace platform::sim

namespace platform::sim {

std::optional<std::pair<std::uint64_t, gfx::Rect>> Shell::elementTitled(std::string_view title,
                                                                        bool windowsAndTabs) {
    // Held to the end, because the node found points into the state and its frame is read after
    // the search.
    std::lock_guard lock(d_->desktop.state_->mutex);
    const auto& st = *d_->desktop.state_;
    const Node* n = findTitled(st, title, windowsAndTabs);
    if (!n) return std::nullopt;
    // Has a value here, since findTitled() accepts only nodes with a frame and the lock has not
    // been released in between.
    const auto f = st.frame(*n);
    return std::pair{n->id, gfx::Rect(f->origin.x, f->origin.y, f->size.width, f->size.height)};
}

} // namespace platform::sim
