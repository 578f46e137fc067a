#pragma once
// Helpers for tests that drive the engine's services: the graphics engine
// started once, what the log printed, and the file watcher's updates as the
// frame makes them.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace Graphics
{
class GraphicsEngine;
}

namespace TestSupport
{
// The window and the graphics engine with its device (not full screen),
// each initialised when it is not yet.  `dataFolder`, when given, becomes the
// data folder just before the engine is initialised.
Graphics::GraphicsEngine& StartGraphicsEngine(const std::string& dataFolder = std::string());

// Runs the action with the log printing to standard output and returns what
// it printed meanwhile.
std::string CaptureLog(const std::function<void()>& action);

// While it lives, every ERROR and FATAL report is answered so that its
// report site goes on asking (not Ignore, after which the site asks no more
// and only counts a report repeated word for word, nor Abort): a test sees
// each of several reports of one site in the log, repeats included.
class ReportSitesKeptOpen
{
public:
  ReportSitesKeptOpen();
  ~ReportSitesKeptOpen();
  ReportSitesKeptOpen(const ReportSitesKeptOpen&) = delete;
  ReportSitesKeptOpen& operator=(const ReportSitesKeptOpen&) = delete;
};

// While it lives, reports without a dialog are answered `answer`
// (EMBERHOLLOW_REPORT_ANSWER: "ignore", "retry", "abort"); the variable's
// earlier value comes back when it ends.
class ScopedReportAnswer
{
public:
  explicit ScopedReportAnswer(const char* answer);
  ~ScopedReportAnswer();
  ScopedReportAnswer(const ScopedReportAnswer&) = delete;
  ScopedReportAnswer& operator=(const ScopedReportAnswer&) = delete;

private:
  bool m_HadValue = false;
  std::string m_Before;
};

// How often `part` stands in `text`.
size_t Occurrences(const std::string& text, const std::string& part);

// Calls the file watcher's update (as the frame does) until `done` holds or
// the time is up; true when it held.
bool UpdateWatcherUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
}
