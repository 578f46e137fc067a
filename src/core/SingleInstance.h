#pragma once
#include <memory>

namespace Engine
{
// Storage of a lazily created engine service: created with its default
// constructor on first use and kept until Destroy.  Services that live until
// the process ends are simply never destroyed, so no destructor of theirs runs
// during static destruction.
template <class T>
class SingleInstance
{
public:
  T& Get()
  {
    if (!m_Instance)
      m_Instance = new T();
    return *m_Instance;
  }
  bool Exists() const { return m_Instance != nullptr; }
  void Destroy()
  {
    T* instance = m_Instance;
    m_Instance = nullptr;
    delete instance;
  }

private:
  T* m_Instance = nullptr;
};
}
