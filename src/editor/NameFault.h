#pragma once
#include <string>

// Why a name typed into a window's field was refused (the name rule, a name
// taken), said where it was typed: under the field, in the warning colour,
// until the field holds another text.  A typed name's mistake is never a
// report box, and the action it was for neither asks nor writes.
class NameFault
{
public:
  // The name refused and why.  Nothing is shown for an empty reason.
  void Show(const std::string& name, const std::string& reason);
  // Draws the reason (right after the field) while the field still holds
  // the name it was found for; a changed text ends it.
  void Draw(const std::string& fieldText);
  void Clear();
  // The reason shown; empty when none.
  const std::string& Reason() const { return m_Reason; }

private:
  std::string m_Name;
  std::string m_Reason;
};
