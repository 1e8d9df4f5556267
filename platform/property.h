#pragma once
// A property reads like a field ("far_edge->Top = P - 1") but goes through its
// owner's getter and setter, so a write moves the window or control at once.
// Without a setter it is read-only: a value fixed at creation, or one the
// platform derives. The members of a compound value read through the arrow
// (division_box->Items->size()).
#include <ostream>
#include <type_traits>

// `Set` is the setter (void (Owner::*)(T)), or nothing for a read-only
// property: told apart by its type, so that no member pointer is compared
// while compiling (which the undefined-behaviour sanitizer does not allow).
template <class Owner, class T, T (Owner::*Get)() const, auto Set = nullptr>
class Property {
  static constexpr bool kWritable = !std::is_null_pointer_v<decltype(Set)>;

 public:
  explicit Property(Owner* owner) : owner_(owner) {}
  Property(const Property&) = delete;

  operator T() const { return (owner_->*Get)(); }
  Property& operator=(T value)
    requires(kWritable)
  {
    (owner_->*Set)(value);
    return *this;
  }
  Property& operator=(const Property& other)
    requires(kWritable)
  {
    return *this = static_cast<T>(other);
  }

  // Holds the value read, so that a member can be reached through it.
  struct Read {
    T value;
    const std::remove_reference_t<T>* operator->() const { return &value; }
  };
  auto operator->() const {
    if constexpr (std::is_pointer_v<T>)
      return static_cast<T>(*this);
    else
      return Read{*this};
  }

  friend bool operator==(const Property& a, const T& b) { return static_cast<T>(a) == b; }
  // On std::ostream alone: a template over any stream would tie with the
  // test framework's own template for its messages.
  template <class Value = T>
    requires requires(std::ostream& out, const Value& value) { out << value; }
  friend std::ostream& operator<<(std::ostream& out, const Property& p) {
    return out << static_cast<Value>(p);
  }

 private:
  Owner* owner_;
};
