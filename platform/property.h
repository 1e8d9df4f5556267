#pragma once
// A property reads like a field ("Panel5->Top = P - 1") but goes through its
// owner's getter and setter, so a write moves the window or control at once.

template <class Owner, class T, T (Owner::*Get)() const, void (Owner::*Set)(T)>
class Property {
 public:
  explicit Property(Owner* owner) : owner_(owner) {}
  Property(const Property&) = delete;

  operator T() const { return (owner_->*Get)(); }
  Property& operator=(T value) {
    (owner_->*Set)(value);
    return *this;
  }
  Property& operator=(const Property& other) { return *this = static_cast<T>(other); }

  friend bool operator==(const Property& a, const T& b) { return static_cast<T>(a) == b; }
  template <class Stream>
  friend Stream& operator<<(Stream& out, const Property& p) {
    return out << static_cast<T>(p);
  }

 private:
  Owner* owner_;
};

// A read-only one, for sizes the platform derives.
template <class Owner, class T, T (Owner::*Get)() const>
class ReadOnlyProperty {
 public:
  explicit ReadOnlyProperty(Owner* owner) : owner_(owner) {}
  ReadOnlyProperty(const ReadOnlyProperty&) = delete;
  operator T() const { return (owner_->*Get)(); }
  friend bool operator==(const ReadOnlyProperty& a, const T& b) { return static_cast<T>(a) == b; }
  template <class Stream>
  friend Stream& operator<<(Stream& out, const ReadOnlyProperty& p) {
    return out << static_cast<T>(p);
  }

 private:
  Owner* owner_;
};
