#pragma once
// Files and folders of the tests: temporary folders, whole files read and
// written, and the application-data home of a test program.
#include <string>
#include <vector>

namespace TestSupport
{
// A new empty folder "<prefix>-XXXXXX" in the temporary folder; empty when
// none could be made.
std::string MakeTemporaryFolder(const std::string& prefix);
// The application-data home of a test program whose reports stay on: on
// the first call every report is answered Retry (the site stays on) and a
// new temporary folder "<prefix>-XXXXXX" becomes the application-data home
// (XDG_DATA_HOME) of the process.  That folder's path, ending in "/"; later
// calls return the same.
const std::string& RetryingDataHome(const std::string& prefix);

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file by `text`, making its folder first.
void WriteFile(const std::string& path, const std::string& text);
// The backups made of a file so far (in the application-data folder).
std::vector<std::string> BackupsOf(const std::string& path);
}
