#pragma once
#include <string>

namespace Core
{
// The answers of an error report's Abort / Retry / Ignore question.
enum class ReportAnswer
{
  Abort,
  Retry,
  Ignore,
  Other
};

// The box that asks the question.  The program installs one at start (an SDL
// message box); the log calls it for every ERROR and FATAL report.
// `fallback` is the answer when the box cannot be shown.
using ReportDialog = ReportAnswer (*)(const std::string& caption, const std::string& text,
                                      ReportAnswer fallback);

// Installs the box; null removes it.
void SetReportDialog(ReportDialog dialog);

// Asks through the installed box.  With none installed the question is
// answered at once, as a box does without a display: the configured answer
// when there is one, else `fallback`.
ReportAnswer AskReport(const std::string& caption, const std::string& text, ReportAnswer fallback);

// The answer taken from EMBERHOLLOW_REPORT_ANSWER ("abort", "retry" or
// "ignore", in any case), or Other when it is not set or names none of them.
ReportAnswer ConfiguredReportAnswer();

// What the program asks before a report answered Abort ends it (the
// editor: whether to save what it holds unsaved).  It runs on the reporting
// thread, with whatever that thread holds; null for nothing.
using EndQuestion = void (*)();
// Installs the question; null removes it.
void SetEndQuestion(EndQuestion question);
// Asks the installed question, once in a run: a report made while it is
// asked (by a save it starts) that is answered Abort ends without it.
void AskBeforeEnd();
}
