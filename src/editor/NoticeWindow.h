#pragma once
#include <string>
#include <vector>

// What the editor tells a person of what befell the data files and the
// rooms without an action of theirs (what the start did to files whose
// save or change was cut short, a room file read again, an undo history
// that ended), in a window of its own beside the Room Editor, which owns
// it: each text whole, wrapped to the window's width, in the editor's
// warning colour, the newest last, and a "Close" button.  It moves none of
// the Room Editor's controls, and it is sized to its texts up to the
// display's height (past it they scroll).  Closed with its button or
// close box, or read (drawn open, not collapsed) and then hidden with the
// Room Editor (its close box, the editor left), it is gone for good; a
// text said afterwards opens it again with that text alone.
class NoticeWindow
{
public:
  static constexpr const char* kTitle = "Notice";

  // Adds the text to what the window says and opens it (nothing for an
  // empty text).
  void Say(const std::string& text);
  // Draws the open window for this frame, in front of the editor's
  // windows when it appears, without taking the keyboard from them.
  void Draw();
  // Its owner's window was hidden: a notice read is gone for good; one not
  // read yet waits until it is drawn again.
  void OwnerHidden();
  // Closes the window as its "Close" button does.
  void Close();

  bool IsOpen() const { return !m_Texts.empty(); }
  // What the window says, one text after another, each ended by a line
  // break but the last; empty while it is closed.
  std::string Text() const;

private:
  std::vector<std::string> m_Texts;
  bool m_Read = false;
};
