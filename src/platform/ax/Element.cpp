/*
 * Forwards element calls to a backend and keeps the messaging timeouts. New elements and the trust
 * query go through the backend currently in the slot, while calls on an existing element go to the
 * backend its own object holds, so replacing the installed one does not redirect elements already
 * made. A null element is answered here and never reaches a backend. Timeouts live in two places:
 * one process-wide atomic, and one value per element object that overrides it when above zero.
 */
#include "platform/ax/Element.h"

#include <atomic>

#include "platform/ax/Backend.h"
#include "platform/BackendSlot.h"

namespace platform::ax {

namespace {

std::atomic<double>& globalTimeout() {
    static std::atomic<double> seconds{defaultMessagingTimeout};
    return seconds;
}

using Slot = BackendSlot<Backend, makeDefaultBackend>;

} // namespace

std::shared_ptr<Backend> backend() {
    return Slot::get();
}

void setBackend(std::shared_ptr<Backend> b) {
    Slot::set(std::move(b));
}

// Only the process-wide value is reset; timeouts set on individual element objects stay as they
// are.
void restoreDefaults() {
    globalTimeout().store(defaultMessagingTimeout);
}

double globalMessagingTimeout() {
    return globalTimeout().load(std::memory_order_relaxed);
}

bool isProcessTrusted(bool prompt) {
    return backend()->isProcessTrusted(prompt);
}

Element Element::application(Pid pid) {
    return backend()->application(pid);
}

Element Element::systemWide() {
    return backend()->systemWide();
}

bool Element::isSystemWide() const {
    return object_ && object_->backend().isSystemWide(*object_);
}

bool operator==(const Element& a, const Element& b) {
    if (a.object_ == b.object_) return true;
    if (!a.object_ || !b.object_) return false;
    // Objects of different backends are never equal, and this check must come first because
    // sameNode only compares objects its own backend made.
    if (&a.object_->backend() != &b.object_->backend()) return false;
    return a.object_->backend().sameNode(*a.object_, *b.object_);
}

std::size_t Element::hash() const {
    return object_ ? object_->backend().hash(*object_) : 0;
}

Result<Value> Element::copyAttribute(std::string_view attribute) const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().copyAttribute(*this, attribute);
}

std::vector<Result<Value>> Element::copyAttributes(std::span<const std::string_view> attributes) const {
    if (attributes.empty()) return {};
    // Keeps the rule of one answer per name: three names on a null element give three
    // illegalArgument results.
    if (!object_) return std::vector<Result<Value>>(attributes.size(), Result<Value>(Error::illegalArgument));
    return object_->backend().copyAttributes(*this, attributes);
}

Error Element::setAttribute(std::string_view attribute, const Value& value) const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().setAttribute(*this, attribute, value);
}

Result<bool> Element::isAttributeSettable(std::string_view attribute) const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().isAttributeSettable(*this, attribute);
}

Result<std::vector<std::string>> Element::attributeNames() const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().attributeNames(*this);
}

Result<std::vector<std::string>> Element::actionNames() const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().actionNames(*this);
}

Error Element::performAction(std::string_view action) const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().performAction(*this, action);
}

Result<Element> Element::elementAtPosition(double x, double y) const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().elementAtPosition(*this, x, y);
}

Result<Pid> Element::pid() const {
    if (!object_) return Error::illegalArgument;
    return object_->backend().pid(*this);
}

Error Element::setMessagingTimeout(double seconds) const {
    if (!object_) return Error::illegalArgument;
    // Written as a negation because every comparison with NaN is false; testing `seconds < 0`
    // would let NaN through.
    if (!(seconds >= 0)) return Error::illegalArgument; // negative or not a number
    if (isSystemWide()) {
        globalTimeout().store(seconds == 0 ? defaultMessagingTimeout : seconds);
        return Error::success;
    }
    // A dead element reports its error and keeps its old timeout.
    if (Error e = object_->backend().checkValid(*this); e != Error::success) return e;
    object_->setOwnTimeout(seconds);
    return Error::success;
}

double Element::effectiveTimeout() const {
    if (object_ && !isSystemWide()) {
        double own = object_->ownTimeout();
        // With 2 set here and 6 process-wide the answer is 2; after setting 0 here it is 6 again.
        if (own > 0) return own;
    }
    return globalMessagingTimeout();
}

} // namespace platform::ax
