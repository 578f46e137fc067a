#pragma once
#include <string>
#include <sys/types.h>

namespace TestSupport
{
// An X server of its own (Xvfb, 1280 x 800, of 24 bits a pixel or the
// depth given) for as long as the object lives; Display() is empty when
// none could be started.  Like a bare X server it resets whenever its last
// client leaves, which the program has to live with while it starts.
class VirtualScreen
{
public:
  explicit VirtualScreen(int depth = 24);
  ~VirtualScreen();
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // The display's name (":N") for DISPLAY.
  const std::string& Display() const { return m_Display; }
  // The server's process, for a test that ends it under its clients.
  pid_t Server() const { return m_Server; }
  // Starts a window manager (openbox) on the screen for as long as the
  // screen lives, as a desktop has one (minimising a window needs it), and
  // waits until it manages the screen; false when none could be started
  // or it did not take the screen within OutcomeDeadline().
  bool StartWindowManager();
  // Another program (xclip, left running) holds the text of the file on
  // the screen's clipboard, as when a person copied it there; waits until
  // the clipboard gives that text back, for up to OutcomeDeadline().  False
  // when it does not.
  bool HoldClipboard(const std::string& file) const;

private:
  pid_t m_Server = -1;
  pid_t m_WindowManager = -1;
  std::string m_Display;
};
}
