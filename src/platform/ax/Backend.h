#pragma once
// The seam between the accessibility contract (Element, Value, Observer) and
// what implements it: the simulated desktop on Linux, the platform's own API
// on macOS. Product code never includes this header.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ax/Element.h"
#include "platform/ax/Observer.h"

namespace platform::ax {

class Backend {
  public:
    virtual ~Backend() = default;

    virtual Element application(Pid pid) = 0;
    virtual Element systemWide() = 0;
    virtual bool isSystemWide(const ElementObject& object) const = 0;
    // Node equality and hash of two objects this backend made.
    virtual bool sameNode(const ElementObject& a, const ElementObject& b) const = 0;
    virtual std::size_t hash(const ElementObject& object) const = 0;

    virtual Result<Value> copyAttribute(const Element& element, std::string_view attribute) = 0;
    // One call for several attributes: one answer per name, in order (see Element::copyAttributes).
    virtual std::vector<Result<Value>> copyAttributes(const Element& element,
                                                      std::span<const std::string_view> attributes) = 0;
    virtual Error setAttribute(const Element& element, std::string_view attribute, const Value& value) = 0;
    virtual Result<bool> isAttributeSettable(const Element& element, std::string_view attribute) = 0;
    virtual Result<std::vector<std::string>> attributeNames(const Element& element) = 0;
    virtual Result<std::vector<std::string>> actionNames(const Element& element) = 0;
    virtual Error performAction(const Element& element, std::string_view action) = 0;
    virtual Result<Element> elementAtPosition(const Element& element, double x, double y) = 0;
    virtual Result<Pid> pid(const Element& element) = 0;
    // Error::invalidUIElement when the element is gone, else success (used when
    // a timeout is set on it).
    virtual Error checkValid(const Element& element) = 0;

    virtual bool isProcessTrusted(bool prompt) = 0;

    // Observers: registrations are kept by the backend, which calls
    // ObserverCore::deliver (from any thread) when a notification is posted.
    virtual Error addNotification(const std::shared_ptr<ObserverCore>& observer, const Element& element,
                                  std::string_view name) = 0;
    virtual Error removeNotification(const ObserverCore& observer, const Element& element,
                                     std::string_view name) = 0;
    // The observer is released: forget all of its registrations.
    virtual void dropObserver(const ObserverCore& observer) = 0;
};

// The backend in use: the installed one, else the platform's default (made on
// first use). Thread-safe.
std::shared_ptr<Backend> backend();
void setBackend(std::shared_ptr<Backend> backend);
// Provided by the platform's implementation (the simulated desktop here).
std::shared_ptr<Backend> makeDefaultBackend();

// Puts the process-wide accessibility state (the global messaging timeout)
// back to its start. Installing a simulated desktop does this.
void restoreDefaults();

} // namespace platform::ax
