#pragma once

namespace Util
{
// Hooks of type T that a higher library lends a lower one for a while: the
// lower library asks the hooks of the latest installation that still lives
// (Latest), the higher one installs its own by holding an installation.
// When an installation ends its hooks are taken out again and the ones
// installed before it are asked; installations may end in any order.  Lives
// begin and end on the main thread only.
template <class T>
class HookInstallation
{
public:
  explicit HookInstallation(T& hooks) : m_Hooks(hooks), m_Previous(s_Latest) { s_Latest = this; }
  ~HookInstallation()
  {
    if (s_Latest == this)
    {
      s_Latest = m_Previous;
      return;
    }
    // One that ends before a later one is taken out of the chain.
    for (HookInstallation* later = s_Latest; later; later = later->m_Previous)
      if (later->m_Previous == this)
      {
        later->m_Previous = m_Previous;
        return;
      }
  }
  HookInstallation(const HookInstallation&) = delete;
  HookInstallation& operator=(const HookInstallation&) = delete;

  T& Hooks() const { return m_Hooks; }

  // The hooks of the latest living installation; null without one.
  static T* Latest() { return s_Latest ? &s_Latest->m_Hooks : nullptr; }

private:
  T& m_Hooks;
  // The installation that was the latest when this one was made.
  HookInstallation* m_Previous;
  inline static HookInstallation* s_Latest = nullptr;
};
}
