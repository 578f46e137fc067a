#pragma once
#include <string>

namespace Util
{
// A file's fault in the two orders a person reads it: the log names the
// file first ("Could not write the file <path>: Permission denied; it was
// left as it was before."), while the window where the person acted says
// why first and the file after ("Permission denied: could not write the
// file <path>; it was left as it was before."), so that a long path that
// wraps over several lines never hides the reason.
struct FileFault
{
  // What befell the file, naming it: "Could not write the file <path>".
  std::string fault;
  // Why: "Permission denied".
  std::string why;
  // What it means for the file: "it was left as it was before".
  std::string after;

  std::string Logged() const;
  std::string Said() const;
  // The logged text, which a caught report of it (CaughtReports) says as
  // Said().
  std::string Text() const;
};
}
