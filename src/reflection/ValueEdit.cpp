#include "reflection/ValueEdit.h"

#include "math/MathEdit.h"
#include "reflection/EnumMeta.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cstdint>
#include <cstring>

namespace Meta
{
namespace Widgets
{
namespace
{
// Every digit of a float; no decimals for whole-number fields.
constexpr const char* kAllDigits = "%f";
constexpr const char* kNoDecimals = "%.0f";

// A whole-number field through a float copy, as the editor has always shown
// integers: step 1, fast step 100.  True when the field changed; `shown` then
// holds the field's value.
bool WholeNumberField(const char* label, float& shown)
{
  return ImGui::InputFloat(label, &shown, 1.0f, 100.0f, kNoDecimals);
}

struct EnumNames
{
  std::vector<const std::string*> names;
  std::vector<int> values;
};

bool EnumItemText(void* data, int index, const char** text)
{
  const auto* names = static_cast<const EnumNames*>(data);
  if (index < 0 || static_cast<std::size_t>(index) >= names->names.size())
    return false;
  *text = names->names[static_cast<std::size_t>(index)]->c_str();
  return true;
}
}

bool EditFloat(const char* label, float& value)
{
  return ImGui::InputFloat(label, &value, 0.0f, 0.0f, kAllDigits);
}

bool EditInt(const char* label, int& value)
{
  float shown = static_cast<float>(value);
  if (!WholeNumberField(label, shown))
    return false;
  value = static_cast<int>(shown);
  return true;
}

bool EditUnsigned(const char* label, unsigned& value)
{
  std::uint32_t shown = value;
  const std::uint32_t step = 1;
  const std::uint32_t fastStep = 100;
  if (!ImGui::InputScalar(label, ImGuiDataType_U32, &shown, &step, &fastStep, "%u"))
    return false;
  value = shown;
  return true;
}

bool EditBool(const char* label, bool& value)
{
  return ImGui::Checkbox(label, &value);
}

bool EditString(const char* label, std::string& value)
{
  // The field edits a copy, so the string changes only when the user typed.
  std::string edited = value;
  if (!ImGui::InputText(label, &edited))
    return false;
  // What was typed ends at the field's first zero byte: when the text held a
  // character the GUI cannot hold (one beyond U+FFFF, an emoji), whose
  // stand-in is shorter, the GUI leaves the string a byte longer than the
  // text it typed there.
  edited.resize(std::strlen(edited.c_str()));
  if (edited == value)
    return false;
  value.swap(edited);
  return true;
}

bool EditEnum(const char* label, const std::string& enumName, int& value)
{
  const EnumMeta::ValueTable* table = EnumMeta::GetValues(enumName);
  if (!table)
    return false;
  EnumNames names;
  int current = -1;
  for (const auto& entry : *table)
  {
    if (current < 0 && entry.second == value)
      current = static_cast<int>(names.names.size());
    names.names.push_back(&entry.first);
    names.values.push_back(entry.second);
  }
  int chosen = current;
  if (!ImGui::Combo(label, &chosen, &EnumItemText, &names, static_cast<int>(names.names.size()),
                    7) ||
      chosen < 0 || chosen == current)
    return false;
  value = names.values[static_cast<std::size_t>(chosen)];
  return true;
}

bool EditFloats(const char* label, float* values, int count)
{
  switch (count)
  {
  case 2: return ImGui::InputFloat2(label, values, kAllDigits);
  case 3: return ImGui::InputFloat3(label, values, kAllDigits);
  case 4: return ImGui::InputFloat4(label, values, kAllDigits);
  default: return false;
  }
}

bool EditColor(const char* label, Math::Color& value)
{
  return ImGui::ColorEdit4(label, value.Data());
}

bool EditQuaternion(const char* label, Math::Quaternion& value)
{
  return Math::EditQuaternion(label, value);
}

bool EditPair(const char* label, std::pair<int, std::string>& value)
{
  ImGui::PushID(0);
  float shown = static_cast<float>(value.first);
  bool changed = WholeNumberField(label, shown);
  if (changed)
    value.first = static_cast<int>(shown);
  ImGui::PopID();
  ImGui::PushID(1);
  changed |= EditString(label, value.second);
  ImGui::PopID();
  return changed;
}

bool EditNamedValue(const char* label, std::pair<std::string, float>& value)
{
  ImGui::PushID(0);
  bool changed = EditString(label, value.first);
  ImGui::PopID();
  ImGui::PushID(1);
  changed |= EditFloat(label, value.second);
  ImGui::PopID();
  return changed;
}

void PushIndex(int index)
{
  ImGui::PushID(index);
}

void PopIndex()
{
  ImGui::PopID();
}

bool RemoveButton()
{
  return ImGui::Button("Remove");
}
}
}
