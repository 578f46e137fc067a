#pragma once
#include "core/ReportDialog.h"

#include <string>

namespace Platform
{
// Modal message boxes with Abort / Retry / Ignore, as error reports use them.
// With a display the box is a window of the game's own (X11MessageBox),
// which draws its text as written in every script the fonts hold; the
// windowing library's box stands in where no X display can be reached.
// The box of a report the program cannot go on from (a FATAL: its
// fallback is Abort), and every box its thread shows after it, draws with
// the X server's own fonts instead: it calls nothing of the text library
// or the graphics driver, one of which may have failed, or be inside the
// call that reports, on that thread.
// Return and Escape press the buttons they pressed in the windowing
// library's box, each when let go in the box.  Without one, and whenever
// EMBERHOLLOW_REPORT_ANSWER is set (tests, CI), the answer comes from that
// setting without blocking: "abort", "retry" or "ignore".  A stop signal
// (pending before the box, or coming while it waits, also in the shutdown)
// closes it with the fallback answer, so that the game ends through its
// shutdown; a box whose window is closed or destroyed answers as closed.
class MessageBox
{
public:
  using Answer = Core::ReportAnswer;
  enum class Default
  {
    Abort,
    Retry,
    Ignore
  };

  // Shows the box (or takes the configured answer).  `fallback` is the
  // answer when no display is present and no setting is given.
  static Answer AbortRetryIgnore(const std::string& caption, const std::string& text,
                                 Answer fallback);

  // An informational box with a single OK button; never blocks without a display.
  static void Show(const std::string& caption, const std::string& text);

  // The answers of the question before an end that would lose unsaved work.
  enum class SaveAnswer
  {
    Save,
    Discard,
    // No one could be asked: no display (or a stop signal pending), or the
    // box could not be shown.
    NoOneAsked,
  };
  // Asks "Save" or "Discard" in a box.  With EMBERHOLLOW_UNSAVED_ANSWER set
  // ("save" or "discard", in any case) the answer comes from it without a
  // box, as the report's answer does for tests.
  static SaveAnswer AskSave(const std::string& caption, const std::string& text);

  // The answer taken from EMBERHOLLOW_REPORT_ANSWER, or Other when not set.
  static Answer ConfiguredAnswer();
  // True when a display is present to show a box on (not SDL's offscreen or
  // dummy video driver, and an X or Wayland display is named).
  static bool DisplayPresent();
};
}
