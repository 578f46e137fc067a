#pragma once
#include <optional>
#include <string>

// The base of the questions the editor asks about rooms while it goes on
// running (before the game ends, when a room's file changed on disk): a
// window with a message and the answers' buttons that stays in front of the
// editor's windows until it is answered, and whether anyone can be asked at
// all.
class EditorQuestion
{
public:
  EditorQuestion(const EditorQuestion&) = delete;
  EditorQuestion& operator=(const EditorQuestion&) = delete;

  // Whether someone can be asked: whether a display is present, unless a
  // CanAskScope says otherwise.
  static bool CanAsk();

  // While it lives, every question takes `canAsk` as the answer to whether
  // someone can be asked (tests); the answer before it comes back when it
  // ends, so that nothing outlives the scope that set it.
  class CanAskScope
  {
  public:
    explicit CanAskScope(bool canAsk);
    ~CanAskScope();
    CanAskScope(const CanAskScope&) = delete;
    CanAskScope& operator=(const CanAskScope&) = delete;

  private:
    std::optional<bool> m_Before;
  };

  const std::string& GetMessage() const { return m_Message; }

protected:
  // The window's title, and the id under which its buttons are drawn.
  EditorQuestion(const char* title, const char* buttonsId);
  ~EditorQuestion() = default;

  // The question's text from now on; the window takes the focus when it is
  // next drawn.
  void Show(std::string message);
  void ClearMessage() { m_Message.clear(); }
  // The window's title from the next frame on.
  void SetTitle(const char* title) { m_Title = title; }
  // Begins the window with the message; the caller draws the buttons and
  // calls EndDraw.  The close box clears `open`.
  void BeginDraw(bool* open);
  void EndDraw();

private:
  const char* m_Title;
  const char* m_ButtonsId;
  std::string m_Message;
  bool m_ToFront = false;
};
