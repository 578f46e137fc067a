#pragma once
#include "editor/EditorWindow.h"

#include <map>
#include <string>
#include <vector>

// The "Debug Info" editor window: frame rate, the share of each timed
// system, the objects per space, a box per debug-drawing channel, and the
// boxes that scripts register by name and read back (a switchboard for
// script-side debug options).
class DebugWindow : public EditorWindow
{
public:
  DebugWindow();
  ~DebugWindow() override;

  void Draw() override;
  const Meta::Data* GetType() const override;

  // Adds a named box with its first value; a name already there keeps its
  // value.
  static void RegisterCheckbox(bool value, const std::string& name);
  // The box's value; false (and nothing registered) for an unknown name.
  static bool GetCheckbox(const std::string& name);
  // Sets a registered box as a tick in the window does; unknown names are
  // left alone.
  static void SetCheckbox(const std::string& name, bool value);

  // The frame rate the window shows for a frame time, as it prints it (the
  // frame time clamped to at most 1/30 s).
  static std::string FrameRateText(float frameTime);
  // One histogram bar of the "Systems" plot: its tooltip label and its
  // share of the total time in per cent.
  struct SystemBar
  {
    std::string label;
    float percent = 0.0f;
  };
  // The bars of the timers, in name order; every share 0 when the total is 0.
  static std::vector<SystemBar> SystemBars(const std::vector<std::string>& names,
                                           const std::vector<float>& seconds);

  // The collapsing headers, each also the id scope of its contents, and the
  // id scope of the script boxes (drawn below the headers).
  static constexpr const char* kPerformanceHeader = "System Performance";
  static constexpr const char* kObjectsHeader = "# of Objects";
  static constexpr const char* kDebugDrawHeader = "Debug Draw";
  static constexpr const char* kScriptBoxes = "Script Boxes";

private:
  void DrawSystemPerformance() const;
  void DrawObjectCounts() const;
  void DrawDebugChannels() const;
  void DrawRegisteredCheckboxes() const;
};
