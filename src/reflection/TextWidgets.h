#pragma once
// Widgets that show a name as its text (Dear ImGui; call inside a GUI
// frame).  The GUI takes what follows "##" in a label for a hidden id and
// shows only what comes before it, and what follows "###" for the whole id:
// an archetype "Crate##2" would show as a second "Crate", a room "##" as an
// empty row, and two folders "A###1" and "B###1" would be one node.  These
// widgets show the whole text, its odd bytes and control characters escaped
// (Util::ShownText), and are known by an id their whole text gives
// (TextId), so that no two texts share one and a plain text's is its own.
#include <imgui.h>

#include <functional>
#include <string>

namespace Meta
{
namespace Widgets
{
// The id label of a text: the text with a "_" after each "#", so that the
// GUI reads no "##" in it and every text gives an id of its own (a text
// without "#" is its own id label).
std::string TextId(const std::string& text);
// A tree node that shows its text; true while it is open (then TreePop).
bool TextTreeNode(const std::string& text);
// A drop-down list of `count` texts (`textOf` gives each by its index),
// closed on the text at `selected` (nothing for an index out of range).
// Each entry is known by its index and then its text's id; at most
// `shownEntries` show without scrolling.  True when an entry was picked,
// whose index `selected` then holds.
bool TextCombo(const char* label, int& selected, int count,
               const std::function<std::string(int)>& textOf, int shownEntries = 7);
// An entry of a list that shows its text; true when it was clicked.
bool TextSelectable(const std::string& text, bool selected);
// A collapsing header that shows its text; true while it is open.
bool TextCollapsingHeader(const std::string& text);
// The same known by an id of its own (a header that keeps its state while
// its text changes).
bool TextCollapsingHeader(const char* id, const std::string& text);
// A button that shows its text; true when it was pressed.
bool TextButton(const std::string& text);

// Texts shown as written (what Util::ShownText gives), by the GUI's font
// where it holds every character (Latin-1), else by the installed
// TextPainter, which shapes them.
// Whether the painter draws the text.
bool ShapedText(const std::string& shown);
// The size the text takes: one line, or its lines broken at `wrapWidth`
// when that is above 0.
ImVec2 ShownTextSize(const std::string& shown, float wrapWidth = 0.0f);
// Draws the text with its top-left corner at `at` (screen space) on the
// draw list, in the current text colour, clipped to `clip`.
void DrawShownText(ImDrawList& drawList, const ImVec2& at, const ImVec4& clip,
                   const std::string& shown, float wrapWidth = 0.0f);
// The text as an item of the current window, as ImGui::TextUnformatted
// lays it out; its lines broken at `wrapWidth` when that is above 0.
void ShownTextItem(const std::string& shown, float wrapWidth = 0.0f);
}
}
