// Tabs: the per-walk memo of attribute reads.

#include "ax/TabsMemo.h"

#include <algorithm>

#include "ax/AXRead.h"
#include "ax/TabsNames.h"
#include "platform/loop/Clock.h"
#include "platform/loop/RunLoop.h"

using platform::ax::Element;
using platform::ax::Result;
using platform::ax::Value;

namespace Tabs {

namespace {

// The answer of every attribute a memo is asked for after its deadline.
const Result<Value>& unasked() {
    // Static, because `attribute` hands answers out by reference. It is never put among an
    // element's held answers, so those hold only what the application itself replied.
    static const Result<Value> answer(platform::ax::Error::cannotComplete);
    return answer;
}

} // namespace

bool Memo::late() const {
    // Without a deadline the clock is not read. A time equal to the deadline already counts as
    // late.
    return deadline_ && !(platform::clock::continuous() < *deadline_);
}

const Result<Value>& Memo::attribute(const Element& element, std::string_view name) {
    Known& known = known_[element];
    for (const auto& [attribute, answer] : known.attributes)
        if (attribute == name) return answer;
    // Checked only after the search above, so an answer already held is still given once time has
    // run out.
    if (late()) return unasked();
    return known.attributes.emplace_back(std::string(name), element.copyAttribute(name)).second;
}

std::optional<std::string> Memo::string(const Element& element, std::string_view name) {
    return AXRead::string(attribute(element, name));
}

std::optional<Element> Memo::element(const Element& element, std::string_view name) {
    return AXRead::element(attribute(element, name));
}

std::vector<Element> Memo::children(const Element& element) {
    const auto& value = attribute(element, "AXChildren");
    // A failed read and a value that is no list both come back empty, so callers cannot tell them
    // from an element without children.
    if (!value.ok()) return {};
    auto list = value->asElements();
    if (!list) return {};
    return std::move(*list);
}

std::optional<platform::Rect> Memo::frame(const Element& element) {
    const auto& position = attribute(element, "AXPosition");
    if (!position.ok()) return std::nullopt;
    const auto& size = attribute(element, "AXSize");
    if (!size.ok()) return std::nullopt;
    platform::Rect rect;
    // A readable value of the wrong kind leaves this part of the rectangle at its default; only a
    // failed read gives nothing.
    if (auto point = position->asPoint()) rect.origin = *point;
    if (auto extent = size->asSize()) rect.size = *extent;
    return rect;
}

Result<std::vector<std::string>> Memo::attributeNames(const Element& element) {
    Known& known = known_[element];
    if (!known.names) {
        if (late()) return platform::ax::Error::cannotComplete;
        known.names = element.attributeNames();
    }
    return *known.names;
}

void Memo::readTogether(const Element& element, std::span<const std::string_view> names) {
    if (late()) return;
    Known& known = known_[element];
    std::vector<std::string_view> missing;
    for (const std::string_view name : names) {
        const bool held = std::any_of(known.attributes.begin(), known.attributes.end(),
                                      [&](const auto& entry) { return entry.first == name; });
        // A name listed twice is asked for once; a second entry would never be found, since
        // `attribute` stops at the first match.
        if (!held && std::find(missing.begin(), missing.end(), name) == missing.end())
            missing.push_back(name);
    }
    if (missing.empty()) return;
    auto answers = element.copyAttributes(missing);
    // Answers pair with names by position. If fewer come back, the names left over stay unheld and
    // `attribute` asks for them singly later.
    for (std::size_t i = 0; i < missing.size() && i < answers.size(); ++i)
        known.attributes.emplace_back(std::string(missing[i]), std::move(answers[i]));
}

const std::string& Memo::base(std::string_view raw) {
    if (auto known = bases_.find(raw); known != bases_.end()) return known->second;
    return bases_.emplace(std::string(raw), Tabs::base(raw)).first->second;
}

const std::vector<std::string>* Memo::strip(const Element& parent) const {
    const auto known = strips_.find(parent);
    return known == strips_.end() ? nullptr : &known->second;
}

const std::vector<std::string>& Memo::keepStrip(const Element& parent, std::vector<std::string> labels) {
    return strips_.insert_or_assign(parent, std::move(labels)).first->second;
}

Memo& MomentMemo::begin() {
    const std::uint64_t now = platform::RunLoop::main().workStarted();
    // With the last pass ended at count 7, a pass starting at 8 keeps the memo; at 9 other work
    // ran in between, so it starts empty.
    if (!memo_ || !ended_ || now != *ended_ + 1) memo_.emplace();
    // Cleared so that a pass which never reaches `end` hands nothing on: the next `begin` then
    // finds no count and starts afresh.
    ended_.reset();
    began_ = now;
    return *memo_;
}

void MomentMemo::end(bool onlyRead) {
    const std::uint64_t now = platform::RunLoop::main().workStarted();
    // A count that moved since `begin` means the loop ran other work during the pass, so the
    // answers may be stale.
    if (onlyRead && memo_ && now == began_) {
        ended_ = now;
        return;
    }
    memo_.reset();
    ended_.reset();
}

} // namespace Tabs
