#pragma once
// What a presented frame of the running editor (captured by the program's
// capture switch) shows of its windows and of its warning text.
#include "editor/EditorLayout.h"
#include "support/CapturedFrame.h"

#include <utility>
#include <vector>

namespace EditorTest
{
// Whether the pixel shows the editor's warning colour (its refusals, paste
// notes and notices: Meta::Widgets::WarningText) over a dark window.
bool WarningPixel(const TestSupport::Rgba& pixel);
// The lines of warning text in the columns [fromX, toX) of the rows
// [fromY, toY): the first and the last row of each run of rows that hold
// warning pixels, top to bottom.
std::vector<std::pair<int, int>> WarningLines(const TestSupport::CapturedFrame& frame, int fromX,
                                              int toX, int fromY, int toY);
// Whether the frame shows a window's title bar (focused or not) in the
// middle of the top of the place.
bool ShowsTitleBar(const TestSupport::CapturedFrame& frame, const EditorLayout::Place& place);
}
