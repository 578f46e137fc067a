#pragma once
// The widgets of a GUI window found by their labels, as a user finds them on
// screen, then clicked and typed into through the GUI's input state.
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

struct ImRect;

namespace TestSupport
{
// A widget of a top-level window.  The path is what leads to it under the
// window: the ids pushed around it (PushID, TreePush, the label of a
// collapsing header whose panel pushes it, the index of a part of a multi-part
// field) and last its own label, outermost first.  `frame` is one whole GUI
// frame of the program under test.
class GuiItem
{
public:
  // One step of the path: a label or a number.
  class Part
  {
  public:
    Part(const char* label) : m_Label(label) {}
    Part(int number) : m_Number(number) {}
    // The id of this step under the id before it.
    ImGuiID Under(ImGuiID seed) const;

  private:
    const char* m_Label = nullptr;
    int m_Number = 0;
  };

  GuiItem(std::string window, const std::vector<Part>& path);

  ImGuiID Id() const { return m_Id; }
  // Its rectangle in screen space as drawn in one more frame; false when it
  // was not drawn then.
  bool Find(const std::function<void()>& frame, ImRect& rect) const;
  // A click at its centre: a frame with the pointer there, one with the left
  // button down, one with it up.  False when it was not found.
  bool Click(const std::function<void()>& frame) const;
  // Opens the drop-down list that it is with a click, and gives what its
  // popup drew once shown (DrawnVertices; -1 when the list was not found);
  // the list is closed again.
  int OpenListVertices(const std::function<void()>& frame) const;
  // Clicks into the field, selects its whole text (Ctrl+A), types the text
  // in one frame and leaves the field.  False when it was not found or did
  // not take the keyboard.
  bool Type(const std::string& text, const std::function<void()>& frame) const;
  // The same, typing one character a frame as a person does, and staying
  // in the field.
  bool TypeKeys(const std::string& text, const std::function<void()>& frame) const;
  // Clicks into the field, selects its whole text, copies it (Ctrl+C) and
  // leaves the field.  False when it was not found or did not take the
  // keyboard.
  bool Copy(const std::function<void()>& frame) const;
  // Clicks into the field and pastes (Ctrl+V) over its whole text, or
  // after it (End first) when `atEnd`, and leaves the field.
  bool Paste(const std::function<void()>& frame, bool atEnd = false) const;
  // Puts the text on the clipboard and pastes it over the field's whole
  // text, as a person gives a name of characters beyond U+FFFF (which the
  // field cannot take typed) or of several scripts.
  bool PasteText(const std::string& text, const std::function<void()>& frame) const;

  // The name of a child window (BeginChild) of a window.
  static std::string ChildWindow(const std::string& window, const char* child);
  // The name of the popup window a drop-down list opens (the first popup
  // open); its entries are found under their index and their text.
  static const char* kListPopup;

  // Opens a collapsing header of the window (by its label) for the frames
  // to come.
  static void OpenHeader(const std::string& window, const char* label);

  // How many vertices that show (not wholly transparent) the window drew in
  // the last frame (0 when it was not drawn): a text draws four for each
  // character that shows, so that two frames that differ in a text alone
  // differ in them by four a character.
  static int DrawnVertices(const std::string& window);
  // The vertices a text drawn whole takes: four for each character that
  // draws something (a blank or a line break draws nothing).
  static int VerticesOfText(const std::string& text);

private:
  // Clicks into the field and selects its whole text; false when it did not
  // take the keyboard.
  bool Enter(const std::function<void()>& frame) const;
  // A frame with the GUI's key (ImGuiKey_...) down, Ctrl held with it when
  // asked, and the key let go after it.
  static void PressKey(int guiKey, bool ctrl, const std::function<void()>& frame);

  std::string m_Window;
  ImGuiID m_Id = 0;
};
}
