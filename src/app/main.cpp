// The entry point of Emberhollow: creates the process-wide services, reads
// the command line and (once the engine frame exists) runs the game.
#include "engine/CommandLineOptions.h"
#include "engine/Files.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "platform/Clock.h"
#include "platform/ProcessCommandLine.h"
#include "reflection/TypeRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace Startup
{
// What the start-up options asked for.
struct Requests
{
  bool writeAutocomplete = false;
  bool generateDocumentation = false;
  std::string documentationFolder = "../VornDocumentation/";
};

// "--Console": the game's output goes to the terminal the user works in, even
// when its standard streams were redirected.  Without a terminal nothing changes.
void AttachConsole()
{
  const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (terminal < 0)
    return;
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(terminal, STDIN_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  ::dup2(terminal, STDERR_FILENO);
  ::close(terminal);
}

// "--datadir=folder": the data folder.  Without a folder (or with a
// one-character value, which the parser does not pass on) the default stays.
void SetDataDirectory(const char* folder)
{
  if (!folder)
  {
    EH_WARNING("The option --datadir needs a folder name (--datadir=folder); the data folder stays " +
               Util::File::GetDataDirectory());
    return;
  }
  Util::File::SetDataDirectory(folder);
}

void RegisterOptions(Requests& requests)
{
  RegisterCommandLineOption("gen-autocomplete",
                            [&requests](const char*) { requests.writeAutocomplete = true; });
  RegisterCommandLineOption("datadir", &SetDataDirectory);
  RegisterCommandLineOption("Console", [](const char*) { AttachConsole(); });
  RegisterCommandLineOption("RemoveFileErrors",
                            [](const char*) { Util::SetRemoveFileErrors(true); });
  RegisterCommandLineOption("gendoc", [&requests](const char* folder) {
    requests.generateDocumentation = true;
    if (folder)
      requests.documentationFolder = folder;
  });
}

int Run()
{
  // The services every later step relies on, in this order: profiler, option
  // table, random seed, log.
  auto profiler = std::make_unique<Profiler>();
  Profiler::SetGlobal(profiler.get());
  auto options = std::make_unique<CommandLineOptionTable>();
  std::srand(Platform::Clock::Milliseconds());
  GameLog::Get().Open(Util::GetAppDataDirectory() + "GameLog.log");

  Requests requests;
  RegisterOptions(requests);
  ParseCommandLine(Platform::GetCommandLine());

  // The engine's systems, spaces and frame loop join here.

  GameLog::Destroy();
  profiler->WriteReport();
  Profiler::SetGlobal(nullptr);
  profiler.reset();
  options.reset();
  return 0;
}
}

int main(int argc, char** argv)
{
  // Every type record is filled first, in the fixed order of the type list,
  // before anything can use one.
  Meta::InitializeTypes();
  Platform::SetCommandLine(argc, argv);
  return Startup::Run();
}
