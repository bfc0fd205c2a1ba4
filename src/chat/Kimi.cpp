// Kimi: page titles, addresses and keys, the hit-test of a window, the page
// walks, DOM classes and the one-second reuse of a window's hit-test.

#include "chat/Kimi.h"

#include <deque>

#include "ax/AppKinds.h"
#include "ax/AXRead.h"
#include "ax/Tabs.h"
#include "platform/Caches.h"
#include "platform/text/Text.h"

using platform::ax::Element;
namespace text = platform::text;

namespace {

constexpr std::string_view workTitle = "Kimi Agent";
constexpr std::string_view chatBeginning = "Kimi AI";
constexpr std::string_view active = "active";
constexpr std::string_view rowClass = "conversation-main";

// The scalar that separates the pieces of a page key.
bool isKeySeparator(char32_t scalar) {
    return scalar == U':';
}

// An absent name and an empty one differ: one side absent is a mismatch, so an unnamed page does
// not fit a place pinned with a name.
bool equalNames(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return !a && !b;
    return text::equals(*a, *b);
}

std::optional<std::string> role(const Element& element) {
    return AXRead::string(element, "AXRole");
}

// An element whose role cannot be read has no role at all, so it fails the test for any wanted
// one.
bool hasRole(const Element& element, std::string_view wanted) {
    auto r = role(element);
    return r && *r == wanted;
}

bool holds(const std::vector<std::string>& list, std::string_view wanted) {
    for (const auto& item : list)
        if (item == wanted) return true;
    return false;
}

// The address an element's "AXURL" holds, when it reads as one.
std::optional<platform::Url> address(const Element& element) {
    auto value = element.copyAttribute("AXURL");
    if (!value.ok()) return std::nullopt;
    auto written = value->asUrl();
    if (!written) return std::nullopt;
    return platform::Url::parse(*written);
}

// The walk every page reader shares: breadth first from the web area, ending
// at the first element `test` gives a result for, after 3000 visits, when the
// queue runs out, or when 0.4 s have passed since it began. The children of an
// element that passes are never read.
template <class Test> auto pageWalk(const Element& root, Test&& test) -> decltype(test(root)) {
    // The deadline is looked at before each element, not during its reads, so one slow read can
    // carry the walk past it.
    const double deadline = platform::clock::continuous() + Kimi::walkSeconds;
    // Taking from the front and adding at the back visits the tree level by level: of several
    // matches the shallowest wins, and on one level the first in child order.
    std::deque<Element> queue{root};
    int visited = 0;
    while (visited < Kimi::walkLimit && !queue.empty() && platform::clock::continuous() < deadline) {
        Element element = std::move(queue.front());
        queue.pop_front();
        ++visited;
        // Presence alone ends the walk; an empty optional from the test means go on to the
        // children.
        if (auto found = test(element)) return found;
        for (auto& child : Tabs::children(element))
            queue.push_back(std::move(child));
    }
    return std::nullopt;
}

} // namespace

// --- Titles, addresses and keys ------------------------------------------------------

std::string_view Kimi::raw(Page page) {
    return page == Page::work ? "work" : "chat";
}

std::optional<Kimi::Page> Kimi::pageOfTitle(std::string_view title) {
    // The work title must match as a whole and is tried first. "Kimi Agent" is the work page,
    // while "Kimi Agent - Kimi" fails this line and passes the ending test below, so it is a chat
    // of that name.
    if (text::equals(title, workTitle)) return Page::work;
    if (text::hasSuffix(title, BrandIcons::kimiTitleEnding) || text::hasPrefix(title, chatBeginning))
        return Page::chat;
    return std::nullopt;
}

std::optional<std::string> Kimi::chatName(std::string_view title) {
    return BrandIcons::chatInTitle(title, std::string(bundleID));
}

std::optional<std::string> Kimi::chatID(const platform::Url& address) {
    const auto parts = address.pathComponents();
    // The path "/chat/abc" has three components, the root being the first, and gives "abc".
    // "/chat" is too short and "/chat/abc/more" too long, so both give nothing.
    if (parts.size() != 3 || parts[1] != "chat" || parts[2] == "history") return std::nullopt;
    return parts[2];
}

std::string Kimi::key(Page page, const std::optional<std::string>& chat) {
    std::string out(raw(page));
    if (chat) out += ":" + *chat;
    return out;
}

std::optional<Kimi::Page> Kimi::pageOfKey(const std::optional<std::string>& key) {
    if (!key) return std::nullopt;
    // Without a ":" find gives npos and substr keeps the whole key, so "work" and "chat:abc" both
    // go through the same line, the latter as "chat".
    const std::string_view head = std::string_view(*key).substr(0, key->find(':'));
    if (head == raw(Page::work)) return Page::work;
    if (head == raw(Page::chat)) return Page::chat;
    return std::nullopt;
}

std::optional<std::string> Kimi::chatOfKey(std::string_view key) {
    // Split at the scalar ":" itself, not at character boundaries: an identifier that begins
    // with a combining mark joins the ":" before it into one character, and the key must
    // still give it back.
    const auto pieces = text::split(key, text::ScalarSet{&isKeySeparator}, true);
    if (pieces.size() < 2) return std::nullopt;
    return std::string(pieces[1]);
}

bool Kimi::matches(const std::optional<std::string>& key, const std::optional<std::string>& tab, Page page,
                   const std::optional<std::string>& chat, const std::optional<std::string>& name) {
    if (!key) return false;
    // A key with an identifier ignores the names, so a pinned chat still fits after its title
    // changes. A bare "chat" key has nothing but the name to tell one chat from another.
    if (key->find(':') != std::string::npos) return text::equals(*key, Kimi::key(page, chat));
    return text::equals(*key, raw(page)) && equalNames(tab, name);
}

std::string Kimi::Shown::key() const {
    return Kimi::key(page, chat);
}

bool Kimi::Shown::matches(const std::optional<std::string>& key,
                          const std::optional<std::string>& tab) const {
    return Kimi::matches(key, tab, page, chat, name);
}

// --- Reading a window ------------------------------------------------------------------

std::optional<Kimi::Shown> Kimi::shown(platform::Point at, const Element& application,
                                       const Element& window) {
    auto hit = application.elementAtPosition(at.x, at.y);
    if (!hit.ok()) return std::nullopt;

    // Climb to the web area: the hit element and at most 39 of its ancestors.
    std::optional<Element> web;
    std::optional<Element> looked = *hit;
    for (int count = 0; count < climbLimit && looked; ++count) {
        if (hasRole(*looked, "AXWebArea")) {
            web = std::move(looked);
            break;
        }
        // An element without a readable parent leaves this empty, which ends the climb before the
        // limit.
        looked = AXRead::element(*looked, "AXParent");
    }
    if (!web) return std::nullopt;

    // An unreadable title becomes empty text, which names no page, so the next check gives up on
    // this point.
    const std::string title = AXRead::string(*web, "AXTitle").value_or("");
    const auto page = pageOfTitle(title);
    if (!page) return std::nullopt;

    // A web area that says which window it is in must be in this one.
    if (auto owner = AXRead::element(*web, "AXWindow"); owner && !(*owner == window)) return std::nullopt;

    // A web area that names no window gets here as well; the check above turns away only those
    // that name a different one.
    Shown result{*page, *web, std::nullopt, std::nullopt};
    if (*page == Page::work) {
        // The work page's title is the same for every task, so the name has to come from a walk of
        // the page. A chat's name is already in the title and needs none.
        result.name = taskName(*web);
    } else {
        result.name = chatName(title);
        if (auto url = address(*web)) result.chat = chatID(*url);
    }
    return result;
}

std::optional<Kimi::Shown> Kimi::shown(const Element& window, platform::Pid pid) {
    const auto box = Tabs::frame(window);
    if (!box) return std::nullopt;
    const Element application = Element::application(pid);
    // The hit-tests below are sent through this element, so the short time-out has to be set
    // before the first of them.
    application.setMessagingTimeout(hitTimeout);
    // Y grows downwards here. A frame from (100, 50) to (1300, 850) gives (700, 450), (700, 770)
    // and (220, 450).
    const platform::Point points[] = {
        {box->midX(), box->midY()},
        {box->midX(), box->maxY() - 80},
        {box->minX() + 120, box->midY()},
    };
    for (const auto& point : points)
        if (auto found = shown(point, application, window)) return found;
    return std::nullopt;
}

std::optional<Kimi::Shown> Kimi::current(const std::optional<std::string>& key,
                                         const std::optional<std::string>& tab,
                                         const std::optional<Element>& kept, const Element& window,
                                         platform::Pid pid, bool fresh) {
    const std::uint64_t hash = window.hash();
    std::optional<Shown> now;
    auto it = seen.find(hash);
    // A fresh request skips the stored answer but still replaces it, so later calls within the
    // second reuse the new one.
    if (!fresh && it != seen.end() && platform::clock::now() - it->second.at < seenFor) {
        now = it->second.shown;
    } else {
        now = shown(window, pid);
        // The answer is stored before the key is compared, so places with different keys in one
        // window share a hit-test. Finding no page is stored too, and is not tried again until the
        // second is over.
        seen[hash] = Seen{platform::clock::now(), now};
    }
    if (!now || !now->matches(key, tab)) return std::nullopt;
    // A kept task row that still counts must be the open one: otherwise the
    // work page shows, but another task is open.
    if (auto row = alive(kept, pageOfKey(key)); row && !isOpen(*row)) return std::nullopt;
    return now;
}

// Besides the cache registry below, show calls this before it starts pressing things, so that
// current cannot answer from a page that is about to change.
void Kimi::forgetSeen() {
    seen.clear();
}

namespace {
// The variable exists for its initialiser, which registers the clearing function when the program
// loads.
[[maybe_unused]] const bool seenEnrolled = platform::caches::enrol("kimi.seen", &Kimi::forgetSeen);
}

// --- The page walks ------------------------------------------------------------------------

std::optional<Element> Kimi::openRow(const Shown& in) {
    return pageWalk(in.element, [](const Element& element) -> std::optional<Element> {
        // The role is tested first because it needs one read; the class list and then the parent
        // are read only for elements that got that far.
        if (!hasRole(element, "AXButton") || !holds(classes(element), rowClass)) return std::nullopt;
        auto parent = AXRead::element(element, "AXParent");
        if (!parent || !isOpenRow(classes(*parent))) return std::nullopt;
        return element;
    });
}

std::optional<Element> Kimi::input(const Shown& in) {
    const std::string_view wanted = in.page == Page::work ? "AXTextArea" : "AXTextField";
    return pageWalk(in.element, [wanted](const Element& element) -> std::optional<Element> {
        if (!hasRole(element, wanted)) return std::nullopt;
        return element;
    });
}

std::optional<Element> Kimi::row(const std::optional<std::string>& name,
                                 const std::optional<std::string>& key, const Shown& in) {
    // A key without an identifier leaves this empty, and the chat search then falls back to the
    // label.
    const std::optional<std::string> chat = key ? chatOfKey(*key) : std::nullopt;
    if (in.page == Page::chat) {
        return pageWalk(in.element, [&](const Element& element) -> std::optional<Element> {
            if (!hasRole(element, "AXLink")) return std::nullopt;
            if (chat) {
                auto url = address(element);
                auto id = url ? chatID(*url) : std::nullopt;
                // With an identifier the label is not consulted, so two chats of the same name are
                // still told apart.
                if (!id || *id != *chat) return std::nullopt;
            } else if (!equalNames(Tabs::label(element), name)) {
                return std::nullopt;
            }
            return element;
        });
    }
    return pageWalk(in.element, [&](const Element& element) -> std::optional<Element> {
        // Neither the key nor the row class counts here: the first button with this label is
        // taken. The name should be present, since an absent one equals the missing label of an
        // unlabelled button; show calls this only with a name.
        if (!hasRole(element, "AXButton") || !equalNames(Tabs::label(element), name)) return std::nullopt;
        return element;
    });
}

std::optional<Element> Kimi::modeSwitch(Page to, const Shown& in) {
    const std::string_view wanted = to == Page::chat ? "Chat" : "Work";
    return pageWalk(in.element, [wanted](const Element& element) -> std::optional<Element> {
        if (!hasRole(element, "AXRadioButton")) return std::nullopt;
        auto title = AXRead::string(element, "AXTitle");
        // The choice may carry its text as title or as description; a title that differs does not
        // rule it out, since the description is still tried.
        if (title && text::equals(*title, wanted)) return element;
        auto description = AXRead::string(element, "AXDescription");
        if (description && text::equals(*description, wanted)) return element;
        return std::nullopt;
    });
}

std::optional<std::string> Kimi::contextLabel(const Shown& in) {
    return pageWalk(in.element, [](const Element& element) -> std::optional<std::string> {
        if (!hasRole(element, "AXImage")) return std::nullopt;
        auto description = AXRead::string(element, "AXDescription");
        // Only the beginning is compared, and the text is returned whole, so whatever follows the
        // prefix reaches the caller.
        if (!description || !text::hasPrefix(*description, "Context used")) return std::nullopt;
        return description;
    });
}

std::optional<std::string> Kimi::taskName(const Element& webArea) {
    // Element frames are measured on the same scale as the web area's, not from its top, so
    // without this frame the band cannot be placed.
    const auto top = Tabs::frame(webArea);
    if (!top) return std::nullopt;
    return pageWalk(webArea, [&](const Element& element) -> std::optional<std::string> {
        if (!hasRole(element, "AXPopUpButton")) return std::nullopt;
        auto title = AXRead::string(element, "AXTitle");
        if (!title || title->empty()) return std::nullopt;
        auto box = Tabs::frame(element);
        // With the web area's top at 100, a button at 130 is 30 below and counts, while one at 140
        // is exactly 40 below and does not. There is no lower bound, so a button above the top
        // edge passes as well.
        if (!box || !(box->minY() - top->minY() < taskBand)) return std::nullopt;
        return title;
    });
}

// --- DOM classes and rows ------------------------------------------------------------------

std::vector<std::string> Kimi::classes(const Element& element) {
    auto value = element.copyAttribute("AXDOMClassList");
    if (!value.ok()) return {};
    // A value that is not a list of texts counts as having no classes, the same as a failed read.
    std::vector<std::string> list = value->asTexts().value_or(std::vector<std::string>{});
    // Class names from another application enter as valid, normalised text.
    for (auto& name : list)
        if (!text::isNfc(name)) name = text::sanitize(name);
    return list;
}

bool Kimi::isOpenRow(const std::vector<std::string>& classes) {
    // Whole names are compared, so "inactive" does not mark an open row.
    return holds(classes, active);
}

bool Kimi::isOpen(const Element& row) {
    // The parent is read anew on each call, which lets show ask repeatedly after a press and see
    // the row become open. A row without a readable parent counts as not open.
    auto parent = AXRead::element(row, "AXParent");
    return parent && isOpenRow(classes(*parent));
}

std::optional<Element> Kimi::alive(const std::optional<Element>& kept, std::optional<Page> on) {
    // On the chat page this gives nothing, so the open-row checks in current and show drop out
    // there and the key and name decide alone. Role and label are read again each time because the
    // kept element may no longer be the row it was.
    if (on != Page::work || !kept || !hasRole(*kept, "AXButton") || !Tabs::label(*kept)) return std::nullopt;
    return kept;
}
