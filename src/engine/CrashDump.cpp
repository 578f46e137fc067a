#include "engine/CrashDump.h"

#include "core/Folders.h"
#include "platform/Crash.h"

#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace Engine
{
namespace
{
std::terminate_handler& PreviousTerminateHandler()
{
  static std::terminate_handler previous = nullptr;
  return previous;
}

// Runs when an exception reaches no handler: records it for the dump, then
// lets the previous handler report it and abort.  Records without allocating,
// since the exception may be an allocation failure.
[[noreturn]] void NoteUncaughtException()
{
  if (const std::type_info* type = abi::__cxa_current_exception_type())
  {
    Platform::Crash::SetNote("Uncaught exception: ");
    Platform::Crash::AppendDemangledNote(type->name());
    try
    {
      throw;
    }
    catch (const std::exception& exception)
    {
      Platform::Crash::AppendNote(": ");
      Platform::Crash::AppendNote(exception.what());
    }
    catch (...)
    {
    }
  }
  if (std::terminate_handler previous = PreviousTerminateHandler())
    previous();
  std::abort();
}
}

std::string CrashDumpFolder()
{
  return Platform::AppDataFolder() + "MiniDumps/";
}

void InstallCrashHandler()
{
  Platform::Crash::Install(CrashDumpFolder(), "MiniDump");
  const std::terminate_handler previous = std::set_terminate(NoteUncaughtException);
  if (previous != NoteUncaughtException)
    PreviousTerminateHandler() = previous;
}
}
