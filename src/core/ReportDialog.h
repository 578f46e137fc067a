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
}
