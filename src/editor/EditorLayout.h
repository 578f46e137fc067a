#pragma once
#include <cstddef>
#include <string>

// Where each editor window first appears (until the layout file knows it),
// worked out from the size of the display so that every window lies inside
// it and none covers another: the Room Editor above the Archetype window on
// the left, the Object Editor above the Random window on the right, and in
// the middle Debug Info above the Active Object List beside the "Add
// Component" window, with the Particle Editor below them.  The middle stays
// free for the level until those windows are opened.  The Room Editor's
// notice, while it says something, stands at the top of the middle.
namespace EditorLayout
{
// A window's rectangle in display coordinates.
struct Place
{
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// The place of one window in a display of the size.
using Placement = Place (*)(float displayWidth, float displayHeight);

Place RoomEditor(float displayWidth, float displayHeight);
Place Archetype(float displayWidth, float displayHeight);
Place ObjectEditor(float displayWidth, float displayHeight);
Place Random(float displayWidth, float displayHeight);
Place AddComponent(float displayWidth, float displayHeight);
Place DebugInfo(float displayWidth, float displayHeight);
Place ActiveObjectList(float displayWidth, float displayHeight);
Place ParticleEditor(float displayWidth, float displayHeight);
// The notice's place: its width, and the most height it takes.
Place Notice(float displayWidth, float displayHeight);

// The gap kept between windows and along the display's edges.
constexpr float kGap = 6.0f;
// The size "Add Component" is given whenever it opens; no taller than the
// display allows.
constexpr float kAddComponentWidth = 230.0f;
constexpr float kAddComponentHeight = 400.0f;
float AddComponentHeight(float displayHeight);
// The notice is no wider than this, so that its lines stay easy to read.
constexpr float kNoticeWidth = 480.0f;

// The most sections ("[Window][Room Editor]" and the lines after it) of
// different headers that the layout file hands the GUI library, which
// matches each section it reads against all those before it.
constexpr std::size_t kMostSections = 1000;
// The layout file's text as the GUI library is to read it: its sections in
// their order, up to kMostSections different headers (a header repeated
// counts once, its later sections read over its earlier ones as before);
// the sections past them are dropped, with one WARNING naming the file, so
// that the layout written again is never larger than the file read.  Runs
// in time linear in the text's length.
std::string SectionsToRead(const std::string& text, const std::string& path);
}
