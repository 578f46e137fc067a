#pragma once
// The editor widgets of reflected values (Dear ImGui; call inside a GUI
// frame).  Meta::ValueEdit<T>::Edit(label, value) draws the widget of the
// value's kind on `value` and returns true when the user changed it in this
// frame; kinds without a widget draw nothing and return false.
#include "math/Color.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Quaternion.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"
#include "reflection/TypeOf.h"
#include "reflection/ValueText.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Meta
{
namespace Widgets
{
// A float field, every digit shown.
bool EditFloat(const char* label, float& value);
// A number field with step 1 and fast step 100 and no decimals; a change
// stores the field truncated toward zero.
bool EditInt(const char* label, int& value);
// An unsigned 32-bit field over the whole range (values of 2^31 and more
// stay as they are).
bool EditUnsigned(const char* label, unsigned& value);
bool EditBool(const char* label, bool& value);
// A text field over the string itself: any length, nothing cut.  What the
// field cannot hold (a character beyond U+FFFF, a byte that is no UTF-8, a
// zero byte) it shows by a stand-in and gives back unchanged where the user
// did not edit it (Util::FieldStandIns); it never yields a zero byte.
//
// A paste that the field does not take (its text would be longer than the
// field shows, or the paste holds more different characters to stand in
// for than it has stand-ins: Util::FieldStandIns::TakePaste) leaves the
// text as it is, and why is said under the field while it keeps the
// keyboard and its text.
bool EditString(const char* label, std::string& value);
// The same for a field that takes a paste of at most `longest` bytes (0:
// of any length) and whose window says why a paste was not taken where it
// says the field's other refusals: that reason goes to `refused` (left as
// it is when nothing was refused), and nothing is said under the field.
bool EditString(const char* label, std::string& value, std::size_t longest, std::string& refused);
// A list of the enumeration's scoped value names in ascending order.
bool EditEnum(const char* label, const std::string& enumName, int& value);
// Two, three or four float fields.
bool EditFloats(const char* label, float* values, int count);
// A colour editor with alpha.
bool EditColor(const char* label, Math::Color& value);
// Euler angles in degrees; the rotation is rebuilt from them every time.
bool EditQuaternion(const char* label, Math::Quaternion& value);
// An int field (identifier 0) and a text field (identifier 1) under one
// label; true when either changed.  Both are always drawn.
bool EditPair(const char* label, std::pair<int, std::string>& value);
// A string field (identifier 0) and a float field (identifier 1).
bool EditNamedValue(const char* label, std::pair<std::string, float>& value);

// A text the editor warns with (a refusal and why), wrapped, in the
// editor's warning colour.
void WarningText(const std::string& text);

// The identifier scope of one list element, and its "Remove" button.
void PushIndex(int index);
void PopIndex();
bool RemoveButton();
}

template <class T, class Enable = void>
struct ValueEdit
{
  static constexpr bool kHasWidget = false;
  static bool Edit(const char*, T&) { return false; }
};

template <>
struct ValueEdit<float>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, float& value) { return Widgets::EditFloat(label, value); }
};

template <>
struct ValueEdit<int>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, int& value) { return Widgets::EditInt(label, value); }
};

template <>
struct ValueEdit<unsigned int>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, unsigned& value)
  {
    return Widgets::EditUnsigned(label, value);
  }
};

template <>
struct ValueEdit<bool>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, bool& value) { return Widgets::EditBool(label, value); }
};

template <>
struct ValueEdit<std::string>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, std::string& value)
  {
    return Widgets::EditString(label, value);
  }
};

template <class E>
struct ValueEdit<E, std::enable_if_t<std::is_enum_v<E>>>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, E& value)
  {
    int number = static_cast<int>(value);
    const bool changed = Widgets::EditEnum(label, TypeOf<E>().GetName(), number);
    value = static_cast<E>(number);
    return changed;
  }
};

// Vectors and points: two, three or four float fields.
template <class T>
struct ValueEdit<
  T, std::enable_if_t<Util::ValueTraits::IsMath<T>::value && !std::is_same_v<T, Math::Color> &&
                      !std::is_same_v<T, Math::Quaternion>>>
{
  static constexpr bool kHasWidget = true;
  static constexpr int kCount =
    std::is_same_v<T, Math::Vector2D> || std::is_same_v<T, Math::Point2D>
      ? 2
      : (std::is_same_v<T, Math::Vector3D> || std::is_same_v<T, Math::Point3D> ? 3 : 4);
  static bool Edit(const char* label, T& value)
  {
    return Widgets::EditFloats(label, value.Data(), kCount);
  }
};

template <>
struct ValueEdit<Math::Color>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, Math::Color& value)
  {
    return Widgets::EditColor(label, value);
  }
};

template <>
struct ValueEdit<Math::Quaternion>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, Math::Quaternion& value)
  {
    return Widgets::EditQuaternion(label, value);
  }
};

template <>
struct ValueEdit<std::pair<int, std::string>>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, std::pair<int, std::string>& value)
  {
    return Widgets::EditPair(label, value);
  }
};

template <>
struct ValueEdit<std::pair<std::string, float>>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, std::pair<std::string, float>& value)
  {
    return Widgets::EditNamedValue(label, value);
  }
};

// The list editor: every element's widget (structures have none) and a
// "Remove" button per element.  A removed element's successor moves into its
// place and is drawn in the same pass.
template <class E, class A>
struct ValueEdit<std::vector<E, A>>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char* label, std::vector<E, A>& value)
  {
    bool changed = false;
    std::size_t index = 0;
    while (index < value.size())
    {
      Widgets::PushIndex(static_cast<int>(index));
      if constexpr (ValueEdit<E>::kHasWidget && Util::KindOf<E>() != Util::ValueKind::Object)
        changed |= ValueEdit<E>::Edit(label, value[index]);
      if (Widgets::RemoveButton())
      {
        value.erase(value.begin() + static_cast<std::ptrdiff_t>(index));
        changed = true;
      }
      else
        ++index;
      Widgets::PopIndex();
    }
    return changed;
  }
};

// Reflected structures with an editor of their own.
template <class T, class = void>
struct HasOwnEditor : std::false_type
{
};
template <class T>
struct HasOwnEditor<
  T, std::enable_if_t<std::is_convertible_v<decltype(std::declval<T&>().DisplayToEditor()), bool>>>
  : std::true_type
{
};

template <class T>
struct ValueEdit<
  T, std::enable_if_t<Util::KindOf<T>() == Util::ValueKind::Object && HasOwnEditor<T>::value>>
{
  static constexpr bool kHasWidget = true;
  static bool Edit(const char*, T& value) { return value.DisplayToEditor(); }
};
}
