// The entry point of Emberhollow: creates the process-wide services in a
// fixed order, wires the engine's systems and the three spaces together,
// reads the command line, initialises everything, loads the game's data, runs
// the frame loop until the game ends and tears a fixed set of services down.
#include "app/TypeList.h"
#include "core/Clock.h"
#include "core/CommandLineOptions.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/ReportDialog.h"
#include "core/StartupTimes.h"
#include "core/TextFile.h"
#include "core/UnfinishedChanges.h"
#include "editor/EditorGui.h"
#include "editor/EditorSystem.h"
#include "engine/ArchetypeManager.h"
#include "engine/CrashDump.h"
#include "engine/FileWatcher.h"
#include "engine/FrameRateController.h"
#include "engine/GameStateManager.h"
#include "engine/GenerateDocumentation.h"
#include "engine/Manager.h"
#include "engine/PerformanceData.h"
#include "engine/Profiler.h"
#include "engine/Settings.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/GraphicsEngine.h"
#include "graphics/GraphicsSpace.h"
#include "input/Automation.h"
#include "input/InputRecorder.h"
#include "input/Window.h"
#include "physics/PhysicsSystem.h"
#include "platform/Crash.h"
#include "platform/LargeBlockHeap.h"
#include "platform/MessageBox.h"
#include "platform/ProcessCommandLine.h"
#include "platform/StopSignal.h"
#include "reflection/DocumentationGenerator.h"
#include "reflection/TypeRegistry.h"
#include "rooms/RoomManager.h"
#include "script/LuaSystem.h"
#include "script/VirtualSystem.h"
#include "sound/SoundSpace.h"
#include "sound/SoundSystem.h"
#include "ui/D2DGraphics.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace Startup
{
// Something that watches the numbered steps of start-up and shutdown: it is
// told just before each step runs.  Nothing watches in a normal run.
class StepObserver
{
public:
  virtual ~StepObserver() = default;
  virtual void BeforeStep(int step) = 0;
};

StepObserver* g_Observer = nullptr;

void Step(int step)
{
  if (g_Observer)
    g_Observer->BeforeStep(step);
  // A stop signal that waits for the first frame sees the start go on (the
  // steps of the shutdown do nothing to it).
  Platform::StopSignal::StartGoesOn();
}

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

// "--datadir=folder": the data folder.  Without a folder the default stays.
void SetDataDirectory(const char* folder)
{
  if (!folder)
  {
    EH_WARNING(
      "The option --datadir needs a folder name (--datadir=folder); the data folder stays " +
      Util::File::GetDataDirectory());
    return;
  }
  Util::File::SetDataDirectory(folder);
}

// The folders of every data folder of the game; a folder that holds none of
// them holds no game data.
constexpr const char* kGameDataFolders[] = {"Archetypes", "LuaScripts", "Rooms", "Shaders",
                                            "3DTextures"};

bool HoldsGameData(const std::filesystem::path& folder)
{
  std::error_code error;
  for (const char* name : kGameDataFolders)
    if (std::filesystem::is_directory(folder / name, error))
      return true;
  return false;
}

// Reports a data folder that does not exist, or that holds no game data (a
// folder above the data folder, given by mistake): one FATAL report, and the
// game ends, instead of a report for every file that is missing.
bool DataFolderHoldsGameData()
{
  const std::string& folder = Util::File::GetDataDirectory();
  std::error_code error;
  const std::string named = std::filesystem::absolute(folder, error).string();
  if (!std::filesystem::is_directory(folder, error))
  {
    EH_FATAL("The data folder " + named +
             " does not exist.\nStart the game from the folder beside its data folder, or name "
             "the data folder with --datadir=folder.");
    return false;
  }
  if (HoldsGameData(folder))
    return true;
  std::string missing;
  for (const char* name : kGameDataFolders)
    missing += std::string(missing.empty() ? "" : ", ") + name + "/";
  std::string hint = "Name the data folder with --datadir=folder.";
  if (HoldsGameData(std::filesystem::path(folder) / "Data"))
    hint = "Its folder Data/ holds game data: start the game with --datadir=" + named + "Data/";
  EH_FATAL("The data folder " + named + " holds no game data: it has none of the folders " +
           missing + ".\n" + hint);
  return false;
}

// A save cut short by the end of its process (killed before its temporary
// file replaced the file) leaves the temporary file in the folder; the file
// it was to replace is whole.  Such leftovers of ended processes are removed
// from the data and application-data folders (and from the backup folder
// where a link leads elsewhere), each named in the log.  A change of data
// files cut short (a file of several names written part of the way through
// itself, several files changed one after another) is made whole first,
// from its note, so that every data file is read whole and every room
// names the archetypes as they are.
void RemoveInterruptedSaves()
{
  for (const std::string& said : Util::SettleUnfinishedChanges())
    EditorSystem::Get().SayAtFirstOpen(said);
  std::vector<std::string> removed;
  std::vector<std::string> failed;
  Util::RemoveStaleTemporaries(Util::File::GetDataDirectory(), removed, failed);
  const std::string& appData = Util::GetAppDataDirectory();
  Util::RemoveStaleTemporaries(appData, removed, failed);
  std::error_code error;
  if (std::filesystem::is_symlink(appData + "Backup", error))
    Util::RemoveStaleTemporaries(appData + "Backup/", removed, failed);
  for (const std::string& path : removed)
    EH_WARNING("Removed the temporary file of a save that was cut short: " + path);
  for (const std::string& path : failed)
    EH_WARNING("The temporary file of a save that was cut short could not be removed: " + path);
}

void RegisterOptions()
{
  RegisterCommandLineOption("gen-autocomplete", [](const char*) {
    LuaSystem::Get();
    LuaSystem::WriteAutocomplete(Util::File::GetDataDirectory() +
                                 "LuaScripts/vorn_autocomplete.lua");
  });
  RegisterCommandLineOption("datadir", &SetDataDirectory);
  RegisterCommandLineOption("Console", [](const char*) { AttachConsole(); });
  RegisterCommandLineOption("RemoveFileErrors",
                            [](const char*) { Util::SetRemoveFileErrors(true); });
  RegisterCommandLineOption("gendoc", &EnableDocumentationGeneration);
}

// The engine-wide systems; this order is also the order of initialisation
// and of update every frame.
void AddEngineSystems()
{
  Engine::Manager& manager = Engine::Manager::Get();
  manager.AddSystem(&Automation::Get());
  manager.AddSystem(&Window::Get());
  manager.AddSystem(&EditorSystem::Get());
  manager.AddSystem(&LuaSystem::Get());
  manager.AddSystem(&FileWatcher::Get());
  manager.AddSystem(&SoundSystem::Get());
  manager.AddSystem(&GameStateManager::Get());
  manager.AddSystem(&Graphics::GraphicsEngine::Get());
  manager.AddSystem(&Graphics::D2DGraphics::Get());
  manager.AddSystem(&Engine::SpaceManager::Get());
  manager.AddSystem(&FrameRateController::Get());
}

template <class T, class... Args>
void AddSpaceSystem(Engine::Space& space, Args&&... args)
{
  auto system = std::make_unique<T>(std::forward<Args>(args)...);
  const Meta::Data* type = system->GetType();
  space.AddSystem(std::move(system), type);
}

// "Level" draws, plays sound, runs physics and three script systems; "HUD"
// only draws; "Menu" draws and plays sound.
void AddSpaceSystems()
{
  Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  const std::string scripts = Util::File::GetDataDirectory() + "LuaScripts/Systems/";

  Engine::Space& level = *spaces.GetSpace(0);
  AddSpaceSystem<Graphics::GraphicsSpace>(level);
  AddSpaceSystem<SoundSpace>(level);
  AddSpaceSystem<PhysicsSystem>(level);
  AddSpaceSystem<VirtualSystem>(level, scripts + "Actions.lua");
  AddSpaceSystem<VirtualSystem>(level, scripts + "Animations.lua");
  AddSpaceSystem<VirtualSystem>(level, scripts + "MassiveUpdate.lua");

  AddSpaceSystem<Graphics::GraphicsSpace>(*spaces.GetSpace(1));

  Engine::Space& menu = *spaces.GetSpace(2);
  AddSpaceSystem<Graphics::GraphicsSpace>(menu);
  AddSpaceSystem<SoundSpace>(menu);
}

int Run()
{
  // Start-up's phases are timed (see Core::StartupTimes); what no phase of
  // its own covers counts here.
  auto setupPhase = std::make_unique<Core::StartupPhase>("program set-up");
  Step(1);
  auto profiler = std::make_unique<Profiler>();
  Profiler::SetGlobal(profiler.get());

  // From here until its destruction options can be registered.
  Step(2);
  auto options = std::make_unique<CommandLineOptionTable>();

  Step(3);
  InputRecorder::Get(); // registers "playback" and "record"

  Step(4);
  Engine::InstallCrashHandler();
  // A write past the file-size limit (ulimit -f) fails with "File too large",
  // which every writer reports as it reports a full disk, instead of ending
  // the game by its signal.
  std::signal(SIGXFSZ, SIG_IGN);
  // SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game through the shutdown below.
  Platform::StopSignal::Install();

  // Step 5, a 1 ms timer period, has no counterpart: the clock's sleeps
  // already wake within the millisecond.
  Step(6);
  std::srand(Platform::Clock::Milliseconds());

  Step(7);
  GameLog::Get().Open(Util::GetAppDataDirectory() + "GameLog.log");
  // A crash from here on also leaves its line in the log.
  Platform::Crash::SetLogFile(GameLog::Get().GetFilePath());

  Step(8);
  RegisterOptions();

  Step(9);
  Window& window = Window::Get(); // registers "DisableLostFocus"
  window.SetTitle("Emberhollow");
  window.SetIconId(101);

  Step(10);
  AddEngineSystems();

  Step(11);
  Graphics::GraphicsEngine& graphics = Graphics::GraphicsEngine::Get();
  Engine::EventManager& events = Engine::Manager::Get().GetEventManager();
  events.Connect<Graphics::GraphicsInterface>(
    &graphics, &Graphics::GraphicsInterface::OnWindowResize, "WindowResize");
  events.Connect<Graphics::GraphicsInterface>(
    &graphics, &Graphics::GraphicsInterface::OnWindowFocus, "WindowFocus");

  // Every option of the program is registered by now.
  Step(12);
  ParseCommandLine(Platform::GetCommandLine());
  // Without its data folder nothing of the game can load: one report, not
  // one for every file that is missing.
  if (!DataFolderHoldsGameData())
    return EXIT_FAILURE;
  RemoveInterruptedSaves();

  Step(13);
  AddSpaceSystems();

  Step(14);
  FrameRateController& frameRate = FrameRateController::Get();
  if (frameRate.GetFrameTime() > FrameRateController::kLongestFrame)
    frameRate.SetFrameTime(FrameRateController::kLongestFrame);
  const float frameTime = frameRate.GetFrameTime();

  Step(15);
  {
    Core::StartupPhase phase("editor GUI");
    EditorGui::InitImGui(static_cast<int>(window.GetClientWidth() / window.GetScaleX()),
                         static_cast<int>(window.GetClientHeight() / window.GetScaleY()), frameTime,
                         0.0f);
  }

  Step(16);
  Engine::Manager::Get().Initialize();

  Step(17);
  {
    Core::StartupPhase phase("archetypes");
    Engine::ArchetypeManager::Get().LoadArchetypes();
  }

  Step(18);
  {
    Core::StartupPhase phase("rooms");
    RoomManager::Get().Initialize();
  }

  Step(19);
  {
    Core::StartupPhase phase("Lua");
    LuaSystem::Get();
    LuaSystem::RunGameInitialize();
  }

  Step(20);
  GenerateDocumentation();

  Step(21);
  window.Show();

  setupPhase.reset();
  Step(22);
  Engine::Manager::Get().Run();

  Step(23);
  // A recording keeps its last frames (a block padded with empty frames).
  InputRecorder::Get().Stop();
  graphics.EndOfRun();
  SoundSystem::Get().EndOfRun();
  // Settings changed in play (volumes, mutes) are kept for the next run.
  Settings::Get().SaveChangedSettings();
  // The watcher has nothing more to look at once the frames have stopped;
  // its thread is stopped and joined before anything it could reach goes.
  FileWatcher::Shutdown();
  // The closing script runs once, while everything it may use still exists.
  LuaSystem::Shutdown();
  // The last write of the run, the editor's layout, is made while the log
  // still takes entries, so that a layout that cannot be written is
  // reported; the GUI itself goes at step 30.
  EditorGui::WriteLayout();

  // The manager releases its event manager and its list; the systems in the
  // list stay until the process ends.
  Step(24);
  const int exitStatus = Engine::Manager::Get().GetExitStatus();
  Engine::Manager::Destroy();

  Step(25);
  PerformanceData::Destroy();

  Step(26);
  RoomManager::Destroy();

  Step(27);
  Engine::ArchetypeManager::Destroy();

  Step(28);
  Settings::Destroy();

  Step(29);
  GameLog::Destroy();

  Step(30);
  EditorGui::Shutdown();

  Step(31);
  profiler->WriteReport();

  Step(32);
  Profiler::SetGlobal(nullptr);
  profiler.reset();

  Step(33);
  options.reset();

  Step(34);
  return exitStatus;
}
}

#ifndef EMBERHOLLOW_NO_MAIN
int main(int argc, char** argv)
{
  // First of all: the GPU driver's targets and textures, made and cleared
  // during start-up, go to a heap that keeps them on huge pages.
  Platform::PrepareLargeBlockHeap();
  // Error reports ask through an SDL message box (or the configured answer
  // when there is no display).
  Core::SetReportDialog(&Platform::MessageBox::AbortRetryIgnore);
  // Every type record is filled first, in the fixed order of the type list,
  // before anything can use one.
  {
    Core::StartupPhase phase("type records");
    Meta::InitializeTypes();
  }
  Platform::SetCommandLine(argc, argv);
  return Startup::Run();
}
#endif
