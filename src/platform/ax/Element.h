#pragma once
// Element: a reference to an accessibility element of another application (or
// to the system-wide element).
//
// An Element is a reference-counted handle to an element object. Copying the
// handle shares the object (as retaining does); every call that hands out an
// element (a child, a window, the focused element, a hit-test, an observer
// callback) makes a new object. Two objects for the same node compare equal
// and hash alike, but state kept per object, the messaging timeout, is not
// shared between them.
//
// Reads (copyAttribute, copyAttributes, attributeNames, actionNames, isAttributeSettable, pid,
// elementAtPosition) may be called from several threads at once; calls that
// change the other application (setAttribute, performAction) are made on the
// main thread.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/Error.h"
#include "platform/ax/Result.h"
#include "platform/ax/ScreenGeometry.h"

namespace platform::ax {

class Backend;
class Value;

// The process-wide messaging timeout that applies when an element object has
// none of its own, and the value it returns to.
inline constexpr double defaultMessagingTimeout = 6.0;

// The object behind an Element handle. Backends derive from it; the common
// part holds the per-object messaging timeout.
class ElementObject {
  public:
    explicit ElementObject(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
    virtual ~ElementObject() = default;
    ElementObject(const ElementObject&) = delete;
    ElementObject& operator=(const ElementObject&) = delete;

    Backend& backend() const { return *backend_; }
    // The timeout set on this object; 0 means it follows the process-wide value.
    double ownTimeout() const { return timeout_.load(std::memory_order_relaxed); }
    void setOwnTimeout(double seconds) { timeout_.store(seconds, std::memory_order_relaxed); }

  private:
    std::shared_ptr<Backend> backend_;
    std::atomic<double> timeout_{0};
};

class Element {
  public:
    // The null element: every call gives Error::illegalArgument.
    Element() = default;
    explicit Element(std::shared_ptr<ElementObject> object) : object_(std::move(object)) {}

    // A new object for the application element of a process (never fails; calls
    // on it fail when the process does not answer).
    static Element application(Pid pid);
    // A new object for the system-wide element.
    static Element systemWide();

    bool isNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    bool isSystemWide() const;

    // Same node (not necessarily the same object).
    friend bool operator==(const Element& a, const Element& b);
    // Whether both handles share one object (a copy of the handle).
    bool sameObject(const Element& other) const { return object_ == other.object_; }
    // Stable for the node: equal elements hash alike.
    std::size_t hash() const;

    Result<Value> copyAttribute(std::string_view attribute) const;
    // Several attributes in one call, as the platform's multiple-attribute copy does when it
    // is not asked to stop at the first error: one answer per name, in order. An attribute
    // that cannot be read answers its own error while the others read; a failure of the whole
    // call (no access, the element gone, the application stalled or turning calls away)
    // answers that error for every name. No names, no call.
    std::vector<Result<Value>> copyAttributes(std::span<const std::string_view> attributes) const;
    Error setAttribute(std::string_view attribute, const Value& value) const;
    Result<bool> isAttributeSettable(std::string_view attribute) const;
    Result<std::vector<std::string>> attributeNames() const;
    Result<std::vector<std::string>> actionNames() const;
    Error performAction(std::string_view action) const;
    // The element at a screen point: with the system-wide element, from the
    // application whose window is on top there; with an application element,
    // from that application. Error::noValue when no element holds the point.
    Result<Element> elementAtPosition(double x, double y) const;
    Result<Pid> pid() const;

    // On the system-wide element: sets the process-wide timeout (0 restores
    // the default of about 6 s). On any other element: sets it for this object
    // only (0 makes it follow the process-wide value). A negative value gives
    // Error::illegalArgument; an element that is gone gives
    // Error::invalidUIElement.
    Error setMessagingTimeout(double seconds) const;
    // The timeout a call through this object waits for: its own, else the
    // process-wide value.
    double effectiveTimeout() const;

    const std::shared_ptr<ElementObject>& object() const { return object_; }

  private:
    std::shared_ptr<ElementObject> object_;
};

// The process-wide messaging timeout now in force.
double globalMessagingTimeout();

// Whether this process may use the accessibility API. With `prompt`, the
// platform also asks the user to grant it (and lists the application).
bool isProcessTrusted(bool prompt = false);

} // namespace platform::ax

template <> struct std::hash<platform::ax::Element> {
    std::size_t operator()(const platform::ax::Element& e) const noexcept { return e.hash(); }
};

#include "platform/ax/Value.h"
