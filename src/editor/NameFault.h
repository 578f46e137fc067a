#pragma once
#include <string>

// Why a name typed into a window's field was refused (the name rule, a name
// taken), said in the window where it was typed, in the warning colour,
// until the field holds another text.  It never moves a button from under
// the pointer that pressed it (a second click would press another): a
// window draws it where nothing it holds moves for it, or gives it the room
// that something above the buttons lets go (Height).  A typed name's
// mistake is never a report box, and the action it was for neither asks nor
// writes.
class NameFault
{
public:
  // The name refused and why; true when shown.  Nothing is shown for an
  // empty reason (the name is not refused).
  bool Show(const std::string& name, const std::string& reason);
  // Draws the reason while the field still holds the name it was found
  // for; a changed text ends it (its room stays empty for that frame).
  void Draw(const std::string& fieldText);
  // The height the reason takes in the window being drawn (its text wrapped
  // to the window's width, and the space after it); 0 when none is shown.
  float Height() const;
  void Clear();
  // The reason shown; empty when none.
  const std::string& Reason() const { return m_Reason; }

private:
  std::string m_Name;
  std::string m_Reason;
};
