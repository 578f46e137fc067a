#include "reflection/ValueEdit.h"

#include "core/FieldStandIns.h"
#include "core/PasteRead.h"
#include "core/Utf8.h"
#include "math/MathEdit.h"
#include "reflection/EnumMeta.h"
#include "reflection/TextPainter.h"
#include "reflection/TextWidgets.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <climits>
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

// The stand-ins of a text field (Util::FieldStandIns), kept in the window's
// storage under the field's id while the field is being edited: the GUI
// reads the field's text once, when the edit begins, and the stand-ins in
// it must keep their meaning until it ends.  A field not being edited
// starts afresh from the text it shows.
class KeptStandIns
{
public:
  explicit KeptStandIns(const char* label) : m_Storage(*ImGui::GetStateStorage())
  {
    ImGui::PushID(label);
    ImGui::PushID("##StandIns");
    m_Editing = ImGui::GetID("Editing");
    m_Count = ImGui::GetID("Count");
    m_Base = ImGui::GetID("Entries");
    ImGui::PopID();
    ImGui::PopID();
  }

  Util::FieldStandIns Load() const
  {
    std::vector<Util::FieldStandIns::Entry> entries;
    if (m_Storage.GetBool(m_Editing))
      for (int i = 0, count = m_Storage.GetInt(m_Count); i < count; ++i)
        entries.push_back({Get(2 * i), Get(2 * i + 1)});
    return Util::FieldStandIns(std::move(entries));
  }

  // Whether the field was being edited in the frame before.
  bool Editing() const { return m_Storage.GetBool(m_Editing); }

  // After the field: while it is being edited its stand-ins are kept.
  void Store(const Util::FieldStandIns& standIns, bool editing)
  {
    m_Storage.SetBool(m_Editing, editing);
    if (!editing)
      return;
    const auto& entries = standIns.Entries();
    m_Storage.SetInt(m_Count, static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
      Set(2 * i, entries[i].standIn);
      Set(2 * i + 1, entries[i].original);
    }
  }

private:
  ImGuiID Key(std::size_t index) const { return m_Base + static_cast<ImGuiID>(index) + 1; }
  std::uint32_t Get(std::size_t index) const
  {
    return static_cast<std::uint32_t>(m_Storage.GetInt(Key(index)));
  }
  void Set(std::size_t index, std::uint32_t value)
  {
    m_Storage.SetInt(Key(index), static_cast<int>(value));
  }

  ImGuiStorage& m_Storage;
  ImGuiID m_Editing = 0;
  ImGuiID m_Count = 0;
  ImGuiID m_Base = 0;
};

// While a text field is drawn, the GUI's copy and paste go through its
// stand-ins: a copy carries the text the field stands for (an emoji, not
// its stand-in), and a paste comes into the field as the field holds text,
// so that what was copied is what the field's text then holds.  The
// clipboard itself is whichever the GUI had (the desktop's, in the game),
// read for at most the bytes the field may take (Util::PasteRead).  A paste
// the field does not take (Util::FieldStandIns::TakePaste), or whose read
// stopped, brings nothing, and why is kept.
class FieldClipboard
{
public:
  FieldClipboard(Util::FieldStandIns& standIns, const std::string& text, const std::string& field,
                 std::size_t longest)
    : m_StandIns(standIns), m_Text(text), m_Field(field), m_Longest(longest), m_Io(ImGui::GetIO()),
      m_Get(m_Io.GetClipboardTextFn), m_Set(m_Io.SetClipboardTextFn),
      m_UserData(m_Io.ClipboardUserData)
  {
    m_Io.GetClipboardTextFn = &Paste;
    m_Io.SetClipboardTextFn = &Copy;
    m_Io.ClipboardUserData = this;
  }
  ~FieldClipboard()
  {
    m_Io.GetClipboardTextFn = m_Get;
    m_Io.SetClipboardTextFn = m_Set;
    m_Io.ClipboardUserData = m_UserData;
  }
  FieldClipboard(const FieldClipboard&) = delete;
  FieldClipboard& operator=(const FieldClipboard&) = delete;

  // Why the paste of this frame was not taken (Reason::None: none was).
  const Util::PasteRefusal& Refusal() const { return m_Refusal; }

private:
  static const char* Paste(void* data)
  {
    auto& self = *static_cast<FieldClipboard*>(data);
    // The field's whole text counts, as the frame began with it.
    Util::PasteRead read(Util::FieldStandIns::LongestPaste(self.m_Longest, self.m_Field.size()));
    const char* pasted = self.m_Get ? self.m_Get(self.m_UserData) : nullptr;
    if (read.Refusal().Refused())
    {
      self.m_Refusal = read.Refusal();
      self.m_Pasted.clear();
    }
    else
      self.m_Refusal = self.m_StandIns.TakePaste(pasted ? pasted : "", self.m_Text, self.m_Longest,
                                                 self.m_Field.size(), self.m_Pasted);
    return self.m_Pasted.c_str();
  }
  static void Copy(void* data, const char* copied)
  {
    auto& self = *static_cast<FieldClipboard*>(data);
    if (self.m_Set)
      self.m_Set(self.m_UserData, self.m_StandIns.FromField(copied ? copied : "").c_str());
  }

  Util::FieldStandIns& m_StandIns;
  const std::string& m_Text;
  const std::string& m_Field;
  std::size_t m_Longest;
  Util::PasteRefusal m_Refusal;
  ImGuiIO& m_Io;
  const char* (*m_Get)(void*);
  void (*m_Set)(void*, const char*);
  void* m_UserData;
  std::string m_Pasted;
};

// Why a paste into a field was not taken, said under the field while it
// keeps the keyboard and the text it had, for a field whose window has no
// place of its own for the field's refusals.  Kept (as the reason, its
// numbers and the bytes of its words) in the window's storage under the
// field's id; drawn as a
// tooltip under the field, which moves no control, wrapped within the
// field's window so that none of it runs past the window's right edge.
class PasteNote
{
public:
  explicit PasteNote(const char* label) : m_Storage(*ImGui::GetStateStorage())
  {
    ImGui::PushID(label);
    ImGui::PushID("##PasteNote");
    m_Reason = ImGui::GetID("Reason");
    m_Found = ImGui::GetID("Found");
    m_Most = ImGui::GetID("Most");
    m_WhatSize = ImGui::GetID("WhatSize");
    m_What = ImGui::GetID("What");
    ImGui::PopID();
    ImGui::PopID();
  }

  void Keep(const Util::PasteRefusal& refusal)
  {
    m_Storage.SetInt(m_Reason, static_cast<int>(refusal.reason));
    m_Storage.SetInt(m_Found, Stored(refusal.found));
    m_Storage.SetInt(m_Most, Stored(refusal.most));
    m_Storage.SetInt(m_WhatSize, Stored(refusal.what.size()));
    for (std::size_t i = 0; i < refusal.what.size(); ++i)
      m_Storage.SetInt(WhatKey(i), static_cast<unsigned char>(refusal.what[i]));
  }

  // Draws the note under the last item (the field) while `holds`, and
  // forgets it otherwise.
  void Draw(bool holds)
  {
    Util::PasteRefusal refusal;
    refusal.reason = static_cast<Util::PasteRefusal::Reason>(m_Storage.GetInt(m_Reason));
    if (!refusal.Refused())
      return;
    if (!holds)
    {
      m_Storage.SetInt(m_Reason, 0);
      return;
    }
    refusal.found = static_cast<std::size_t>(m_Storage.GetInt(m_Found));
    refusal.most = static_cast<std::size_t>(m_Storage.GetInt(m_Most));
    for (int i = 0, size = m_Storage.GetInt(m_WhatSize); i < size; ++i)
      refusal.what += static_cast<char>(m_Storage.GetInt(WhatKey(static_cast<std::size_t>(i))));
    // The note wraps inside the window of the field: from the field's left
    // edge (further left only when the window's right edge is closer than
    // the narrowest note) to the window's right edge, within its padding.
    const float left = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMin().x;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    const float padding = ImGui::GetStyle().WindowPadding.x;
    const float font = ImGui::GetFontSize();
    const float widest =
      std::max(std::min(font * kNoteWidth, right - left - 2.0f * padding), font * kNarrowestNote);
    const float x =
      std::max(left, std::min(ImGui::GetItemRectMin().x, right - widest - 2.0f * padding));
    ImGui::SetNextWindowPos(ImVec2(x, ImGui::GetItemRectMax().y));
    ImGui::BeginTooltip();
    ImGui::PushTextWrapPos(padding + widest);
    WarningText(refusal.Text());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
  }

private:
  // The note's widest and narrowest lines, in font heights: it is never
  // wider than its window has room for, unless that is less than the
  // narrowest.
  static constexpr float kNoteWidth = 30.0f;
  static constexpr float kNarrowestNote = 8.0f;

  static int Stored(std::size_t number)
  {
    return static_cast<int>(std::min<std::size_t>(number, INT_MAX));
  }
  ImGuiID WhatKey(std::size_t index) const { return m_What + static_cast<ImGuiID>(index) + 1; }

  ImGuiStorage& m_Storage;
  ImGuiID m_Reason = 0;
  ImGuiID m_Found = 0;
  ImGuiID m_Most = 0;
  ImGuiID m_WhatSize = 0;
  ImGuiID m_What = 0;
};

// A field that is not being edited shows its text as written, as the
// lists show it (the text painter joins and orders the letters of a
// script that needs it); while it is edited the GUI's font draws it
// character by character.  The field draws its text unseen, and the text
// and the field's label are drawn over it.
class FieldTextShown
{
public:
  FieldTextShown(const std::string& value, bool editing)
    : m_Shown(editing ? std::string() : Util::ShownText(value)),
      m_Over(!m_Shown.empty() && ShapedText(m_Shown))
  {
    if (m_Over)
      ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  }
  FieldTextShown(const FieldTextShown&) = delete;
  FieldTextShown& operator=(const FieldTextShown&) = delete;

  // After the field (the last item): its text and its label, where the
  // GUI draws them (its own offsets, of version 1.86).
  void Draw(const char* label)
  {
    if (!m_Over)
      return;
    ImGui::PopStyleColor();
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 frameMax(min.x + ImGui::CalcItemWidth(), min.y + ImGui::GetFrameHeight());
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    DrawShownText(
      drawList, ImVec2(min.x + style.FramePadding.x, min.y + style.FramePadding.y),
      ImVec4(min.x + style.FramePadding.x, min.y, frameMax.x - style.FramePadding.x, frameMax.y),
      m_Shown);
    const char* hidden = std::strstr(label, "##");
    const char* end = hidden ? hidden : label + std::strlen(label);
    if (end != label)
      drawList.AddText(ImVec2(frameMax.x + style.ItemInnerSpacing.x, min.y + style.FramePadding.y),
                       ImGui::GetColorU32(ImGuiCol_Text), label, end);
  }

private:
  const std::string m_Shown;
  const bool m_Over;
};

// A field shows its characters one by one in the GUI's font, which gets
// glyphs for those it lacks.
void NoteFieldText(const std::string& field)
{
  if (TextPainter* painter = TextPainter::Installation::Latest())
    painter->NoteFontText(field);
}

// The text field of EditString; a paste it did not take leaves its reason
// in `refusal`.
bool EditTextField(const char* label, std::string& value, std::size_t longest,
                   Util::PasteRefusal& refusal)
{
  // The field edits a copy, with stand-ins for what it cannot hold, so the
  // string changes only where the user typed.
  KeptStandIns kept(label);
  Util::FieldStandIns standIns = kept.Load();
  std::string field;
  if (!standIns.ToField(value, field))
  {
    // More distinct characters than there are stand-ins: the text is shown
    // as a person reads it, and not edited.
    field = Util::ShownText(value);
    NoteFieldText(field);
    ImGui::InputText(label, &field, ImGuiInputTextFlags_ReadOnly);
    if (ImGui::IsItemHovered())
      ImGui::SetTooltip("This text holds more characters than the field can edit.");
    return false;
  }
  NoteFieldText(field);
  bool typed = false;
  {
    FieldTextShown shown(value, kept.Editing());
    FieldClipboard clipboard(standIns, value, field, longest);
    typed = ImGui::InputText(label, &field);
    refusal = clipboard.Refusal();
    shown.Draw(label);
  }
  kept.Store(standIns, ImGui::IsItemActive());
  if (!typed)
    return false;
  // What was typed ends at the field's first zero byte (the text holds
  // none): the GUI may leave the string longer than the text it typed.
  field.resize(std::strlen(field.c_str()));
  std::string edited = standIns.FromField(field);
  if (edited == value)
    return false;
  value.swap(edited);
  return true;
}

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

void WarningText(const std::string& text)
{
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.45f, 0.35f, 1.0f));
  if (ShapedText(text))
    // A name of another script in it: drawn by the shaping text path,
    // wrapped at the window's edge.
    ShownTextItem(text, std::max(ImGui::GetContentRegionAvail().x, ImGui::GetFontSize()));
  else
    ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

bool EditString(const char* label, std::string& value)
{
  Util::PasteRefusal refusal;
  const bool changed = EditTextField(label, value, 0, refusal);
  PasteNote note(label);
  if (refusal.Refused())
    note.Keep(refusal);
  note.Draw(ImGui::IsItemActive() && !changed);
  return changed;
}

bool EditString(const char* label, std::string& value, std::size_t longest, std::string& refused)
{
  Util::PasteRefusal refusal;
  const bool changed = EditTextField(label, value, longest, refusal);
  if (refusal.Refused())
    refused = refusal.Text();
  return changed;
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
