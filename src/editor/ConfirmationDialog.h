#pragma once
#include <functional>
#include <string>

// The one "Are you sure?" dialog of the editor: a destructive action waits
// in it until the user answers "Yes" (the action runs) or "No".  While a
// request is pending, and for the rest of the frame in which "Yes" ran, new
// requests are ignored.
class ConfirmationDialog
{
public:
  static ConfirmationDialog& Get();

  ConfirmationDialog() = default;
  ConfirmationDialog(const ConfirmationDialog&) = delete;
  ConfirmationDialog& operator=(const ConfirmationDialog&) = delete;

  // Asks the message (shown as it is) and keeps the action for "Yes"; a
  // second request while one is pending is dropped, and the pending
  // question takes the focus.
  void Request(const std::string& message, std::function<void()> action);
  // The dialog for this frame; called once a frame, after the windows.  It
  // stays in front of the other windows until it is answered, sized to its
  // message and its buttons and inside the display (the first time in its
  // middle).
  void Draw();
  static constexpr const char* kTitle = "Are you sure?";

  bool IsRequested() const { return m_Requested; }
  bool IsOpen() const { return m_Open; }
  const std::string& GetMessage() const { return m_Message; }
  // Answers as the two buttons do (for tests and scripts driving the editor).
  void AnswerYes();
  void AnswerNo();

private:
  bool m_Requested = false;
  bool m_Open = false;
  std::string m_Message;
  std::function<void()> m_Action;
  // The next Draw gives the dialog the focus.
  bool m_ToFront = false;
};
