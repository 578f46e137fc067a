/*
 * Holds the installed box and the end question as atomic function pointers, each loaded once per
 * call, so that a removal between the test and the call cannot lead to a null call.
 */
#include "core/ReportDialog.h"

#include <atomic>
#include <cstdlib>
#include <strings.h>

namespace Core
{
namespace
{
std::atomic<ReportDialog> g_Dialog{nullptr};
std::atomic<EndQuestion> g_EndQuestion{nullptr};
std::atomic<bool> g_EndAsked{false};
}

void SetReportDialog(ReportDialog dialog)
{
  g_Dialog.store(dialog);
}

ReportAnswer AskReport(const std::string& caption, const std::string& text, ReportAnswer fallback)
{
  if (const ReportDialog dialog = g_Dialog.load())
    return dialog(caption, text, fallback);
  const ReportAnswer configured = ConfiguredReportAnswer();
  // With "retry" configured and a fallback of Abort the answer is Retry; with an unknown word it
  // is Abort.
  return configured != ReportAnswer::Other ? configured : fallback;
}

ReportAnswer ConfiguredReportAnswer()
{
  const char* setting = std::getenv("EMBERHOLLOW_REPORT_ANSWER");
  if (!setting)
    return ReportAnswer::Other;
  if (strcasecmp(setting, "abort") == 0)
    return ReportAnswer::Abort;
  if (strcasecmp(setting, "retry") == 0)
    return ReportAnswer::Retry;
  if (strcasecmp(setting, "ignore") == 0)
    return ReportAnswer::Ignore;
  return ReportAnswer::Other;
}

void SetEndQuestion(EndQuestion question)
{
  g_EndQuestion.store(question);
}

void AskBeforeEnd()
{
  const EndQuestion question = g_EndQuestion.load();
  // The flag is set only when a question is installed, so an earlier call without one does not use
  // up the single asking.
  if (question && !g_EndAsked.exchange(true))
    question();
}
}
