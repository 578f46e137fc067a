#pragma once
#include "platform/WindowMessages.h"

#include <deque>
#include <memory>

namespace Platform
{
// The thread's message queue.  It collects the platform's events and hands
// them out as Windows-style messages, in arrival order:
//
//   keys        WM_KEYDOWN / WM_KEYUP with the virtual-key code in wParam and
//               the repeat count, extended flag, previous-state (auto repeat)
//               and transition bits in lParam; with Alt held (and for F10)
//               WM_SYSKEYDOWN / WM_SYSKEYUP, lParam bit 29 set while Alt is down
//   characters  WM_CHAR per UTF-16 unit of typed text, also 8, 9, 13 and 27 for
//               Backspace, Tab, Enter and Escape and 1-26 for Ctrl+letter;
//               WM_SYSCHAR instead while Alt (without Ctrl) is held
//   mouse       WM_MOUSEMOVE, WM_[LRMX]BUTTONDOWN/UP with the client position in
//               lParam and the MK_ flags in wParam; WM_MOUSEWHEEL with the
//               signed delta (120 a notch, positive away from the user) in the
//               high word of wParam and the desktop position in lParam;
//               WM_MOUSEHWHEEL likewise; WM_MOUSELEAVE
//   window      WM_SIZE (restored, minimised with size 0 x 0, maximised),
//               WM_MOVE, WM_ACTIVATE (WA_ACTIVE / WA_INACTIVE, lParam 0),
//               WM_SHOWWINDOW, WM_PAINT, WM_CLOSE (also, addressed to window 0,
//               when the process is asked to end), WM_CLIPBOARDUPDATE
//
// Messages posted with Post come after the events collected so far; WM_QUIT
// comes once the queue is otherwise empty, as on Windows.
class MessageQueue
{
public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Removes the next message into `message`; false when none is waiting.
  bool Peek(Message& message);
  // Appends a message of the program's own.
  void Post(const Message& message);
  // Asks for WM_QUIT with the exit code in wParam.
  void PostQuit(int exitCode);
  // Drops every message waiting, the platform's pending events included.
  void Clear();

private:
  struct Translator;

  void Collect();

  std::deque<Message> m_Messages;
  std::unique_ptr<Translator> m_Translator;
  bool m_QuitPosted = false;
  int m_ExitCode = 0;
};
}
