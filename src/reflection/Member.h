#pragma once
#include "reflection/Any.h"
#include "reflection/DataInfo.h"
#include "reflection/ScriptHooks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Util
{
class Serializer;
}

namespace Meta
{
// The record of one data member of a reflected class: where the value lies and
// how it is read and written, and the operations through which files, scripts,
// the editor and comparisons handle it without knowing its type.  The concrete
// records (MemberD_class over the owner class and the value type) implement
// the text form, the script binding, the editor widget and the comparison.
class Member : public DataInfo
{
public:
  // Reads the member of an object.
  class Getter
  {
  public:
    explicit Getter(bool byOffset) : m_ByOffset(byOffset ? 1 : 0) {}
    virtual ~Getter() = default;
    // A copy of the value.
    virtual Any Get(void* object) const = 0;
    // Pushes the value onto the Lua stack.
    virtual void PushLua(lua_State* state, void* object) const = 0;
    // No getter hands out a reference: an empty AnyRef.
    virtual AnyRef GetRef(void* object) const { return AnyRef(); }
    bool IsByOffset() const { return m_ByOffset != 0; }

  private:
    std::uint8_t m_ByOffset;
  };

  // Writes the member of an object.
  class Setter
  {
  public:
    explicit Setter(bool byOffset) : m_ByOffset(byOffset ? 1 : 0) {}
    virtual ~Setter() = default;
    virtual void Set(void* object, const void* value) const = 0;
    bool IsByOffset() const { return m_ByOffset != 0; }

  private:
    std::uint8_t m_ByOffset;
  };

  Member(Data* type, const std::string& name) : DataInfo(type, name, EntryKind::Member) {}
  virtual ~Member() = default;

  // Writes the member as one line of the text format when the serialize flag is set.
  virtual void Serialize(void* object, Util::Serializer& serializer) const {}
  // Reads one value from the text format into the member.
  virtual void Deserialize(void* object, Util::Serializer& serializer) const {}
  // Adds the member to the script class being bound when the expose flag is set.
  virtual void BindLua(ScriptClass& scriptClass) const {}
  // Draws the editor widget; true when the value changed.
  virtual bool Edit(void* object) const { return false; }
  // True when the member is equal in both objects.
  virtual bool Compare(void* object, void* other) const { return false; }
  // Copies the member from `source` into `destination`.
  virtual void SetFromOther(void* destination, void* source) const {}
  virtual void SetSetter(std::shared_ptr<Setter> setter) { m_Setter = std::move(setter); }
  virtual void SetGetter(std::shared_ptr<Getter> getter) { m_Getter = std::move(getter); }

  // A copy of the member's value in `object`, made by the getter (empty
  // without one).
  Any Get(void* object) const { return m_Getter ? m_Getter->Get(object) : Any(); }
  // Writes `value` (a pointer to a value of the member's type) into `object`.
  void Set(void* object, const void* value) const
  {
    if (m_Setter)
      m_Setter->Set(object, value);
  }
  const std::shared_ptr<Getter>& GetGetter() const { return m_Getter; }
  const std::shared_ptr<Setter>& GetSetter() const { return m_Setter; }

protected:
  std::shared_ptr<Getter> m_Getter;
  std::shared_ptr<Setter> m_Setter;
};
}
