#pragma once
// The observed fields of the tile store.
//
// A field holds one value and tells its readers when it is assigned, by one of
// two rules:
//   - `Notify::whenChanged`: an assignment of a value equal to the current one
//     (by `Equal`) is stored but tells nobody;
//   - `Notify::always`: every assignment tells the readers, equal or not.
// Reading through `get()` (or * and ->) notes the read for a tracking in
// progress (`platform::track`), so a view that read the field while it drew is
// drawn again when the field changes; `subscribe` hears every notification.
//
//   store.selected.set(id);                          // notifies unless already id
//   store.frontHold.modify([&](auto& holds) { holds[id] = hold; });   // in place
//
// A `Setting` is a `whenChanged` field kept in the user defaults: every
// assignment, also of an equal value, first writes the value through its
// writer. `initialize` sets a value without telling anyone or writing anything
// (the store's creation uses it).
//
// `generation` counts the assignments that may have changed the value (every
// notification and every `initialize`): equal generations mean the value is
// the one it was, without comparing it.
//
// Main thread only, like the store.

#include "platform/Observable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace store {

enum class Notify { whenChanged, always };

template <class T, Notify rule = Notify::whenChanged, class Equal = std::equal_to<>> class Field {
  public:
    Field() = default;
    explicit Field(T initial) : value_(std::move(initial)) {}
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // The value, noted as read.
    const T& get() const {
        platform::detail::noteRead(hub_);
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    // Assigns `value` and notifies by the field's rule. True when the readers were told.
    bool set(T value) {
        if constexpr (rule == Notify::whenChanged) {
            const bool same = Equal{}(value, value_);
            value_ = std::move(value);
            if (same) return false;
        } else {
            value_ = std::move(value);
        }
        ++generation_;
        hub_->notify();
        return true;
    }

    // Changes the value in place through `change(T&)`, as one assignment: an `always` field
    // notifies once, a `whenChanged` field once when the value ended up different.
    template <class F> bool modify(F&& change) {
        if constexpr (rule == Notify::whenChanged) {
            T changed = value_;
            std::forward<F>(change)(changed);
            return set(std::move(changed));
        } else {
            std::forward<F>(change)(value_);
            ++generation_;
            hub_->notify();
            return true;
        }
    }

    // Sets the value without telling anyone (creation).
    void initialize(T value) {
        value_ = std::move(value);
        ++generation_;
    }

    // Moves on with every notification and every `initialize` (not noted as a read).
    std::uint64_t generation() const { return generation_; }

    // Calls `onChange` after every notification while the token lives.
    platform::Subscription subscribe(std::function<void()> onChange) const {
        return hub_->add(std::move(onChange));
    }

  protected:
    T value_{};
    std::uint64_t generation_ = 0;
    std::shared_ptr<platform::detail::ObservationHub> hub_ =
        std::make_shared<platform::detail::ObservationHub>();
};

// A field kept in the user defaults: written through `writer` on every assignment.
template <class T> class Setting : public Field<T, Notify::whenChanged> {
  public:
    using Writer = std::function<void(const T&)>;

    Setting() = default;
    explicit Setting(Writer writer) : writer_(std::move(writer)) {}

    bool set(T value) {
        if (writer_) writer_(value);
        return Field<T, Notify::whenChanged>::set(std::move(value));
    }
    template <class F> bool modify(F&& change) {
        T changed = this->value_;
        std::forward<F>(change)(changed);
        return set(std::move(changed));
    }

  private:
    Writer writer_;
};

} // namespace store
