// The editor's frame on the sample data without a renderer: the GUI frame
// started, the seven windows drawn (the Object Editor on the first sample
// archetype, "Add Component" listing every type, the Room Editor on the
// first room) and the GUI's draw lists built.  Prints milliseconds per
// frame, and the ratio to a frame with every window closed, measured in the
// same run.
#include "BenchRatios.h"

#include "app/TypeList.h"
#include "core/Files.h"
#include "editor/ArchetypeEditor.h"
#include "editor/ComponentWindow.h"
#include "editor/DebugWindow.h"
#include "editor/EditorSystem.h"
#include "editor/ObjectEditor.h"
#include "editor/ParticleEditor.h"
#include "editor/RandomWindow.h"
#include "editor/RoomEditor.h"
#include "engine/ArchetypeManager.h"
#include "engine/FileWatcher.h"
#include "reflection/TypeRegistry.h"
#include "rooms/RoomManager.h"
#include "script/LuaSystem.h"

#include <imgui.h>

#include <chrono>

namespace
{
void StartEditor()
{
  static const bool started = [] {
    Util::File::SetDataDirectory(std::string(EMBERHOLLOW_SOURCE_DIR) + "/Data/");
    LuaSystem::Get().RegisterLuaComponents();
    Engine::ArchetypeManager::Get().LoadArchetypes();
    RoomManager::Get().Initialize();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 720.0f);
    io.IniFilename = nullptr;
    EditorSystem::Get().Initialize();
    return true;
  }();
  (void)started;
}

void ShowWindows(bool open)
{
  EditorSystem& editor = EditorSystem::Get();
  for (EditorWindow* window :
       {static_cast<EditorWindow*>(editor.GetDebugWindow()),
        static_cast<EditorWindow*>(editor.GetArchetypeEditor()),
        static_cast<EditorWindow*>(editor.GetRoomEditor()),
        static_cast<EditorWindow*>(editor.GetObjectEditor()),
        static_cast<EditorWindow*>(editor.GetComponentWindow()),
        static_cast<EditorWindow*>(editor.GetRandomWindow()),
        static_cast<EditorWindow*>(editor.GetParticleEditor())})
    window->Set(open);
}

void Frames(benchmark::State& state)
{
  EditorSystem& editor = EditorSystem::Get();
  double seconds = 0.0;
  for (auto _ : state)
  {
    const auto start = std::chrono::steady_clock::now();
    editor.Update(1.0f / 60.0f);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ms_per_frame"] = seconds * 1000.0 / static_cast<double>(state.iterations());
}

void EditorFrameNoWindows(benchmark::State& state)
{
  StartEditor();
  ShowWindows(false);
  Frames(state);
}
BENCHMARK(EditorFrameNoWindows)->Unit(benchmark::kMillisecond);

void EditorFrameSevenWindows(benchmark::State& state)
{
  StartEditor();
  EditorSystem& editor = EditorSystem::Get();
  const unsigned guard = Engine::ArchetypeManager::Find("Guard");
  editor.GetObjectEditor()->SetCurrentObject(
    Engine::ArchetypeManager::Get().GetArchetypeForEdit(guard != 0 ? guard : 1),
    ObjectType::Archetype);
  ShowWindows(true);
  Frames(state);
}
BENCHMARK(EditorFrameSevenWindows)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
  Meta::InitializeTypes();
  const int result =
    BenchRatios::Run(argc, argv, {{"EditorFrameSevenWindows", "EditorFrameNoWindows", 0.0}});
  FileWatcher::Shutdown();
  return result;
}
