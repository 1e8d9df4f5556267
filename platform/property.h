#pragma once
// A property reads like a field ("Panel5->Top = P - 1") but goes through its
// owner's getter and setter, so a write moves the window or control at once.
// Without a setter it is read-only: a value fixed at creation, or one the
// platform derives. The members of a compound value read through the arrow
// (ComboBox1->Items->size()).
#include <type_traits>

template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(T) = nullptr>
class Property {
 public:
  explicit Property(Owner* owner) : owner_(owner) {}
  Property(const Property&) = delete;

  operator T() const { return (owner_->*Get)(); }
  Property& operator=(T value)
    requires(Set != nullptr)
  {
    (owner_->*Set)(value);
    return *this;
  }
  Property& operator=(const Property& other)
    requires(Set != nullptr)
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
  template <class Stream>
    requires requires(Stream& out, const T& value) { out << value; }
  friend auto& operator<<(Stream& out, const Property& p) {
    return out << static_cast<T>(p);
  }

 private:
  Owner* owner_;
};
