// GLib, beneath the text library, ends the process when it cannot start a
// thread the text library asks for (the address space or the processes at
// their limit).  That end is one FATAL report naming the thread and the
// system's reason, and a failure status: no breakpoint trap, no crash dump.
#include "core/GameLog.h"
#include "platform/Text2D.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

TEST(TextLibraryDeathTest, AThreadItCannotStartIsOneFatalReportAndAFailedExit)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string fonts =
    (std::filesystem::path(EMBERHOLLOW_SOURCE_DIR) / "Data" / "Fonts").string() + "/";
  const auto failedThread = [&fonts] {
    // The log, echoed to standard output, is read on standard error.
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    GameLog::Get().Open("");
    std::string error;
    const auto factory = Platform::TextFactory2D::Create(fonts, "", &error);
    // What GLib reports when the system refuses the thread.
    g_log("GLib", G_LOG_LEVEL_ERROR, "creating thread '%s': Error creating thread: %s",
          "[pango] FcFontSetMatch", "Resource temporarily unavailable");
    std::exit(0);
  };
  EXPECT_EXIT(failedThread(), ::testing::ExitedWithCode(EXIT_FAILURE),
              "\\[FATAL\\] The text library cannot go on \\(GLib: creating thread '\\[pango\\] "
              "FcFontSetMatch': Error creating thread: Resource temporarily unavailable\\); the "
              "game ends\\.");
}
