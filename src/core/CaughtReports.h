#pragma once
#include <string>
#include <utility>
#include <vector>

// While one lives, the ERROR reports made on its thread are written to the
// log as always but ask nothing: no Abort / Retry / Ignore box (whose Abort
// would end the game and lose what was not saved), and the report site
// stays on.  Their texts are kept here, for the caller to say them where
// the person acted: beside the button that saved, in the editor that a
// file read again belongs to.  Scopes may nest: the innermost one keeps
// them.  FATAL reports are asked as ever: what cannot go on cannot wait.
class CaughtReports
{
public:
  CaughtReports();
  ~CaughtReports();
  CaughtReports(const CaughtReports&) = delete;
  CaughtReports& operator=(const CaughtReports&) = delete;

  // The innermost scope living on the calling thread; null when none does.
  static CaughtReports* OnThisThread();

  // Keeps the text of a report made on this thread: as the person is to be
  // told it (Said), when a text of the report said so.
  void Keep(const std::string& text);
  // Keeps the text of what befell files beside the action itself (what
  // settling another process's unfinished change did), said after the
  // reports of the action: the person learns first what became of what
  // they asked for.
  void KeepBeside(const std::string& text);
  // How the person is told a report whose log text is `logged`, when a
  // scope on this thread keeps it: a file's fault says its why first and
  // the file after ("Permission denied: could not write the file ..."), as
  // the log names the file first.  Every scope living on the thread learns
  // it, since a text made within an inner scope may be reported by the
  // code around it once that scope has ended.  Nothing outside every scope.
  static void Said(const std::string& logged, std::string said);
  // The text as the person is told it: every text that the innermost scope
  // learnt how to say (Said), where it stands within the text, said so;
  // the text as it is outside every scope.  For a report that gives such a
  // text as its reason, to be said in the window with the why first.
  static std::string SaidOf(std::string text);
  // The texts of the reports caught, in the order they were made.
  const std::vector<std::string>& Texts() const { return m_Texts; }
  bool Any() const { return !m_Texts.empty() || !m_Beside.empty(); }
  // The texts, one paragraph each, those kept beside the action last.
  std::string Text() const;

private:
  CaughtReports* m_Outer;
  std::vector<std::string> m_Texts;
  std::vector<std::string> m_Beside;
  // Log texts and how each is said, of reports still to come.
  std::vector<std::pair<std::string, std::string>> m_Said;
};
