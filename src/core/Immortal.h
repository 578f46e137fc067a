#pragma once
#include <new>
#include <utility>

namespace Meta
{
// Storage for a process-wide object that is built on first use and never
// destroyed.  Type records, their class-info objects and the registries are
// read by other static objects until the very end of the process (values held
// in static containers are released through their type record), so they must
// outlive every destructor that runs at exit.
template <class T>
class Immortal
{
public:
  template <class... Args>
  explicit Immortal(Args&&... args)
  {
    new (&m_Storage) T(std::forward<Args>(args)...);
  }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  ~Immortal() = default;

  T& Get() { return *std::launder(reinterpret_cast<T*>(&m_Storage)); }
  T* operator->() { return &Get(); }
  T& operator*() { return Get(); }

private:
  alignas(T) unsigned char m_Storage[sizeof(T)];
};
}
