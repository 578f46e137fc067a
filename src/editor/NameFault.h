#pragma once
#include <initializer_list>
#include <string>

// Why a name typed into a window's field was refused (the name rule, a name
// taken), said in the window where it was typed, in the warning colour,
// until the field holds another text.  It never moves a control above it
// (a click meant for one would land on another, or on the reason): a
// window gives it the room that something above the field lets go (a
// scrolling list that shrinks by Height, down to the least it keeps, and
// past that a room that grows to hold the reason whole, WholeRoomFor), or
// a room of its own under the buttons that is always there, empty while no
// name is refused, and grows for a reason longer than it (RoomFor).  A
// reason is always shown whole, wrapped to the window's width: only one
// longer than about half the game's window scrolls in its room.
// A typed name's mistake is never a report box, and the action it was for
// neither asks nor writes.
class NameFault
{
public:
  // The name refused and why; true when shown.  Nothing is shown for an
  // empty reason (the name is not refused).
  bool Show(const std::string& name, const std::string& reason);
  // The height the reason takes in the window being drawn (its text wrapped
  // to the window's width, and the space after it); 0 when none is shown.
  float Height() const;
  // The height of a room of that many lines of text, the space after it
  // included.
  static float LinesHeight(int lines);
  // Draws the reason, while the field still holds the name it was found
  // for, in a room of the height (nothing for none), the space after it
  // included; a changed text ends it, and the room stays empty for that
  // frame.  A reason longer than its room scrolls in it and shows whole
  // while the pointer rests on it.
  void DrawInRoom(const std::string& fieldText, float height);
  // A reason and the text of the field (or the name) it was found for.
  struct ForField
  {
    NameFault& fault;
    const std::string& fieldText;
  };
  // Draws the reasons that still hold, one under the other, in one room of
  // the height as above (a name refused, a save refused: several
  // reasons share the room that moves no control).
  static void DrawInRoom(std::initializer_list<ForField> reasons, float height);
  // The height that the reasons that still hold take in the window being
  // drawn, one under the other (see Height above); 0 when none holds.
  static float Height(std::initializer_list<ForField> reasons);
  // The height of a room that holds the reasons that still hold whole: as
  // high as they are wrapped to the window's width, up to about half the
  // game's window (past it they scroll in their room); 0 when none holds.
  static float WholeRoomFor(std::initializer_list<ForField> reasons);
  // The height of the room under a window's buttons for the reasons that
  // still hold: at least that many lines, so that a short reason moves
  // nothing, and else as WholeRoomFor.
  static float RoomFor(std::initializer_list<ForField> reasons, int lines);
  // Scrolls the window being drawn, when the room drawn last (DrawInRoom)
  // stands wholly or partly out of its view, so that the room's top is at
  // the view's top: a reason just given is seen, however the window was
  // scrolled.
  static void RevealRoom();
  void Clear();
  // The reason shown; empty when none.
  const std::string& Reason() const { return m_Reason; }

private:
  // The reason as it is shown (Util::ShownText).
  std::string Shown() const;
  // Clears the reason when the field no longer holds the name it was found
  // for; true while it still does.
  bool Holds(const std::string& fieldText);

  std::string m_Name;
  std::string m_Reason;
};
