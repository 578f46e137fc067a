#pragma once
#include "components/Corner.h"
#include "graphics/Vertex.h"

#include <vector>

// The triangles of one chunk of a room's corner grid.  An upper pass draws
// floors, the flat tops over solid ground and the wall faces between them;
// a lower pass draws pit bottoms, pit sides and the floor-level caps between
// pits.  The mesh object that shows a chunk maps local y 0 to 0.5 onto the
// wall (upper) or the pit (lower), so a lift of 0.5 puts a triangle on top.
namespace WallGeometry
{
// Copies columns x0 to x1 (exclusive) of rows y0 to y1 (exclusive) of the
// grid into `chunk` and maps them so that a full chunk of x1 - x0 corners by
// y1 - y0 rows spans -0.5 to 0.5 in x and z (y is kept); the end column and
// row are cut to the grid, so the last chunk of a row keeps the full
// chunk's scale.  A negative start counts as 0.  False (and `chunk` empty)
// for a range of fewer than two columns or rows, a grid of fewer than two
// columns or rows, or a grid whose rows in the range end before the end
// column.
bool CutChunk(const CornerGrid& corners, int x0, int y0, int x1, int y1, CornerGrid& chunk);

// Appends the pass's triangles of the chunk to `vertices`: for every cell
// its two surface triangles and the wall strips along its edges and
// diagonals, then the strips along the last row and the last column.
void BuildChunk(const CornerGrid& chunk, bool upper, std::vector<Vertex>& vertices);

// One surface triangle of three corners, when the pass draws it (see the
// source for the rules); true when one was appended.
bool AddSurfaceTriangle(const Corner& p, const Corner& q, const Corner& s, bool upper,
                        std::vector<Vertex>& vertices);

// The wall strip between the point columns of two wall corners, from `from`
// to `to` (the order decides which side its faces show); drawn in the
// upper pass between corners under solid ground, in the lower pass between
// corners over pits.  Two triangles per step of the columns.
void AddWallStrip(const Corner& from, const Corner& to, bool upper, std::vector<Vertex>& vertices);
}
