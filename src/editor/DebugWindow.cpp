/*
 * Draws the editor's run-time statistics and debug switches. Draw shows the frame rate, then the
 * sections whose headers are open, then the boxes registered by name. Those boxes live in one map
 * shared by the static functions and the window, so a tick is what the next GetCheckbox returns.
 * The text and bar calculations are static functions that work only on their arguments, while the
 * drawing methods fetch the live data.
 */
#include "editor/DebugWindow.h"

#include "engine/FrameRateController.h"
#include "engine/PerformanceData.h"
#include "engine/Space.h"
#include "engine/SpaceManager.h"
#include "graphics/DebugDraw.h"
#include "reflection/Registrar.h"

#include <imgui.h>

#include <cstdio>
#include <numeric>
#include <sstream>

namespace
{
// The registered boxes for the whole run, in name order.
std::map<std::string, bool>& Checkboxes()
{
  // Built on the first call, so a box can be registered before any DebugWindow exists.
  static std::map<std::string, bool> boxes;
  return boxes;
}

std::string StreamText(float value)
{
  std::ostringstream text;
  // Default stream formatting gives up to six significant digits and drops trailing zeros: 62.5
  // prints as "62.5" and 60 as "60".
  text << value;
  return text.str();
}

// A number with three significant digits, as "%.3g" prints it.
std::string ThreeDigits(float value)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.3g", static_cast<double>(value));
  return text;
}

std::size_t ObjectCount(const Engine::Space* space)
{
  // A space that does not exist counts as empty, so its row shows 0.
  return space ? space->GetObjects().size() : 0;
}
}

DebugWindow::DebugWindow() : EditorWindow("Debug Info") {}

DebugWindow::~DebugWindow() = default;

const Meta::Data* DebugWindow::GetType() const
{
  return &Meta::TypeOf<DebugWindow>();
}

void DebugWindow::RegisterCheckbox(bool value, const std::string& name)
{
  // Registering again leaves an existing entry alone, so a script may repeat the call without
  // undoing the user's tick.
  Checkboxes().emplace(name, value);
}

bool DebugWindow::GetCheckbox(const std::string& name)
{
  // The lookup uses find because operator[] would add an unknown name as a new box in the window.
  const auto& boxes = Checkboxes();
  const auto found = boxes.find(name);
  return found != boxes.end() && found->second;
}

void DebugWindow::SetCheckbox(const std::string& name, bool value)
{
  auto& boxes = Checkboxes();
  const auto found = boxes.find(name);
  if (found != boxes.end())
    found->second = value;
}

std::string DebugWindow::FrameRateText(float frameTime)
{
  // A frame of 0.05 s is treated as 1/30 s and shown as 30, not 20.
  const float clamped =
    frameTime > FrameRateController::kLongestFrame ? FrameRateController::kLongestFrame : frameTime;
  return StreamText(1.0f / clamped);
}

std::vector<DebugWindow::SystemBar> DebugWindow::SystemBars(const std::vector<std::string>& names,
                                                            const std::vector<float>& seconds)
{
  // Times of 0.002 s and 0.006 s add up to 0.008 s, which gives bars labelled 2 ms and 6 ms with
  // shares of 25 and 75 per cent.
  const float total = std::accumulate(seconds.begin(), seconds.end(), 0.0f);
  std::vector<SystemBar> bars;
  // If the two lists differ in length, the surplus entries get no bar, though surplus times still
  // count in the total.
  for (std::size_t i = 0; i < names.size() && i < seconds.size(); ++i)
  {
    SystemBar bar;
    bar.label = names[i] + " (" + ThreeDigits(seconds[i] * 1000.0f) + " ms)";
    // With no time measured yet every share is 0 rather than 0 / 0.
    bar.percent = total > 0.0f ? seconds[i] / total * 100.0f : 0.0f;
    bars.push_back(bar);
  }
  return bars;
}

void DebugWindow::Draw()
{
  FrameRateController& frameRate = FrameRateController::Get();
  // The limit is written back to the controller, so drawing this window also changes the frame
  // time that later readers get.
  if (frameRate.GetFrameTime() > FrameRateController::kLongestFrame)
    frameRate.SetFrameTime(FrameRateController::kLongestFrame);
  ImGui::Text("Frame rate: ");
  ImGui::SameLine();
  ImGui::TextUnformatted(FrameRateText(frameRate.GetFrameTime()).c_str());

  // Each header's contents and the script boxes have an id scope of their
  // own (the header's label): a channel or a script box may bear any name,
  // also one of a header or of the other kind of box.
  const std::pair<const char*, void (DebugWindow::*)() const> sections[] = {
    {kPerformanceHeader, &DebugWindow::DrawSystemPerformance},
    {kObjectsHeader, &DebugWindow::DrawObjectCounts},
    {kDebugDrawHeader, &DebugWindow::DrawDebugChannels},
  };
  for (const auto& [header, draw] : sections)
    if (ImGui::CollapsingHeader(header))
    {
      // The scope is opened only inside an expanded section, and each push needs its pop before
      // the next header is drawn.
      ImGui::PushID(header);
      (this->*draw)();
      ImGui::PopID();
    }
  ImGui::PushID(kScriptBoxes);
  DrawRegisteredCheckboxes();
  ImGui::PopID();
}

void DebugWindow::DrawSystemPerformance() const
{
  const PerformanceData& data = PerformanceData::Get();
  const std::vector<SystemBar> bars = SystemBars(data.GetTimerNames(), data.GetTimerValues());
  std::vector<float> values;
  for (const SystemBar& bar : bars)
    values.push_back(bar.percent);
  // The scale is fixed at 0 to 100, so a bar's height is its percentage and does not stretch to
  // the largest value.
  ImGui::PlotHistogram("Systems", values.data(), static_cast<int>(values.size()), 0, nullptr, 0.0f,
                       100.0f, ImVec2(0.0f, 100.0f));
  // The stock tooltip shows only the value: the bar under the mouse is found
  // here and shown with its label.
  if (values.empty() || !ImGui::IsItemHovered())
    return;
  // The bars fill the plot's frame (the item width, the label beside it)
  // less its padding; the bar is found as the plot finds its own.
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 inner(min.x + style.FramePadding.x, min.y + style.FramePadding.y);
  // The 100 here is the plot height passed to PlotHistogram above; the two must change together.
  const ImVec2 innerMax(min.x + ImGui::CalcItemWidth() - style.FramePadding.x,
                        min.y + 100.0f - style.FramePadding.y);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if (innerMax.x <= inner.x || mouse.x < inner.x || mouse.x >= innerMax.x || mouse.y < inner.y ||
      mouse.y >= innerMax.y)
    return;
  // The mouse position becomes a fraction of the inner width, then a bar index. With four bars
  // between x = 100 and x = 300, a mouse at 250 gives 0.75 and so bar 3. The cap at 0.9999 keeps
  // the right edge in the last bar: 0.9999 * 4 is cut to 3, where 1.0 would give 4.
  float t = (mouse.x - inner.x) / (innerMax.x - inner.x);
  t = t < 0.0f ? 0.0f : (t > 0.9999f ? 0.9999f : t);
  const std::size_t bar = static_cast<std::size_t>(t * static_cast<float>(values.size()));
  if (bar >= bars.size())
    return;
  char value[32];
  std::snprintf(value, sizeof(value), "%8.4g", static_cast<double>(bars[bar].percent));
  ImGui::SetTooltip("%s: %s", bars[bar].label.c_str(), value);
}

void DebugWindow::DrawObjectCounts() const
{
  Engine::SpaceManager& spaces = Engine::SpaceManager::Get();
  // Cells are filled left to right, so each one must be followed by NextColumn or the later texts
  // slip into the wrong column.
  ImGui::Columns(2, nullptr, true);
  ImGui::TextUnformatted("Space");
  ImGui::NextColumn();
  ImGui::TextUnformatted("# of Objects");
  ImGui::NextColumn();
  ImGui::Separator();
  const std::pair<const char*, const Engine::Space*> rows[] = {
    {"Level", Engine::Space::Level()},
    {"HUD", Engine::Space::HUD()},
    {"Menu", Engine::Space::Menu()},
  };
  for (const auto& [name, space] : rows)
  {
    ImGui::TextUnformatted(name);
    ImGui::NextColumn();
    ImGui::Text("%zu", ObjectCount(space));
    ImGui::NextColumn();
  }
  ImGui::Separator();
  // The total runs over all spaces of the manager, not just the three rows above, so it can be
  // larger than their sum.
  std::size_t total = 0;
  for (std::size_t i = 0; i < spaces.GetSpaceCount(); ++i)
    total += ObjectCount(spaces.GetSpace(static_cast<unsigned>(i)));
  ImGui::TextUnformatted("Total");
  ImGui::NextColumn();
  ImGui::Text("%zu", total);
  ImGui::NextColumn();
  // Returns to a single column; otherwise whatever the window draws next would stay in the table.
  ImGui::Columns(1);
}

void DebugWindow::DrawDebugChannels() const
{
  Graphics::DebugDraw& debugDraw = Graphics::DebugDraw::Get();
  // The names are copied first, so the loop below does not depend on what DebugMode does to the
  // channel list.
  std::vector<std::string> names;
  for (const auto& channel : debugDraw.GetChannels())
    names.push_back(channel.first);
  for (const std::string& name : names)
  {
    // The checkbox flips only this local copy; the change reaches the channel through DebugMode.
    bool on = debugDraw.IsChannelOn(name);
    if (ImGui::Checkbox(name.c_str(), &on))
      Graphics::DebugDraw::DebugMode(on, name);
  }
}

void DebugWindow::DrawRegisteredCheckboxes() const
{
  // The reference leads into the shared map, so a click writes the value straight to where
  // GetCheckbox reads it.
  for (auto& [name, value] : Checkboxes())
    ImGui::Checkbox(name.c_str(), &value);
}

template <>
void Meta::Register<DebugWindow>(Meta::Data& record)
{
  Meta::Registrar<DebugWindow> r(record, "DebugWindow",
                                 Meta::DerivedClassInfoNoCopyConstructor<DebugWindow>::Instance());
  r.Parent<EditorWindow>();
  // Scripts can register and read a box; SetCheckbox is not exposed to them here.
  r.AddStaticMethod("RegisterCheckbox", &DebugWindow::RegisterCheckbox).SetExpose();
  r.AddStaticMethod("GetCheckbox", &DebugWindow::GetCheckbox).SetExpose();
  r.HandOver(Meta::OrderKey::Default);
}
