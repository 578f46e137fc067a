#pragma once
// A program run as a person runs it in a terminal: on a pseudo-terminal of
// its own, whose session it leads and whose foreground process group it is,
// so that a key the test types there (Ctrl+C) reaches it as the terminal's
// own signal (the kernel's SIGINT), not as one that a process sent.
#include "support/ProgramFolder.h"

#include <string>
#include <sys/types.h>

namespace TestSupport
{
class TerminalRun
{
public:
  // Starts the shell command, which must end by exec-ing the program (see
  // ProgramFolder::TerminalCommand), so that the program leads the session.
  explicit TerminalRun(const std::string& command);
  // A program still running is ended as its guard ends it (EndHeld), so
  // that no test leaves it.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  bool Started() const { return m_Program > 0; }
  // Reads what the program writes to the terminal until the text is among
  // it, the program ends or `seconds` pass; true when the text came.
  bool WaitFor(const std::string& text, double seconds);
  // Types the terminal's interrupt character, as Ctrl+C does.
  void PressInterrupt();
  // Sends the signal to the program, as another program (kill) does.
  void Signal(int signal);
  // Whether the program has ended (it is then reaped).
  bool Ended();
  // Waits until the program ends, at most GuardSeconds(), then ends it as
  // its guard (EndHeld): what it wrote and its status (128 and the signal's
  // number when a signal ended it).
  ProgramRun WaitForEnd();
  const std::string& Output() const { return m_Output; }

private:
  // Reads what comes within `milliseconds`: some text, nothing, or nothing
  // ever again (no process holds the terminal).
  enum class Read
  {
    Some,
    Nothing,
    Closed,
  };
  Read ReadSome(int milliseconds);
  // Ends the program that held the test too long (EndHeldProgram) and fails
  // the test, saying where it was (GuardReport).
  void EndHeld();

  int m_Terminal = -1;
  pid_t m_Program = -1;
  int m_Status = -1;
  std::string m_Output;
};
}
