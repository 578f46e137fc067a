#pragma once
// Helpers for tests that drive the engine's services: the graphics engine
// started once, what the log printed, and the file watcher's updates as the
// frame makes them.
#include "support/Guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class FileWatcher;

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

// Calls the file watcher's update (as the frame does) until `done` holds;
// fails, saying so, when it still does not hold after the limit.
::testing::AssertionResult UpdateWatcherUntil(const std::function<bool()>& done,
                                              std::chrono::milliseconds limit = OutcomeDeadline());

// Calls the watcher's update until it has seen every change made before the
// call to the files it watches, and has run their callbacks: a test that
// expects a change to cause nothing (the program's own write, a removed
// watch) or to be reported looks only then.  The watcher looks at its files
// in the order they were watched and calls a change back once the file has
// kept it for the settle time; so once a change of a file of the helper's
// own, watched last and made now, has been called back, so has every change
// made before.  Fails, saying so, when even that change was not seen in time.
::testing::AssertionResult UpdateWatcherUntilCaughtUp(FileWatcher& watcher);
// The same for the single instance.
::testing::AssertionResult UpdateWatcherUntilCaughtUp();
}
