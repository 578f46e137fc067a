#pragma once
#include "editor/EditorEvent.h"

#include <vector>

// A floor brush stroke: per cell of the rectangle that starts at the origin
// cell, the new tile minus the tile the cell had before the stroke.  Redo
// adds the deltas to the current room's saved floor, Undo subtracts them;
// cells outside the floor are skipped.
class EditFloorEvent : public EditorEvent
{
public:
  EditFloorEvent(int originColumn, int originRow, std::vector<std::vector<int>> deltas);
  void Redo() override { Apply(1); }
  void Undo() override { Apply(-1); }
  const Meta::Data* GetType() const override;

  int GetOriginColumn() const { return m_OriginColumn; }
  int GetOriginRow() const { return m_OriginRow; }
  const std::vector<std::vector<int>>& GetDeltas() const { return m_Deltas; }

private:
  void Apply(int sign) const;

  int m_OriginColumn;
  int m_OriginRow;
  std::vector<std::vector<int>> m_Deltas;
};

// The current room's floor grew (positive) or shrank (negative) by these
// numbers of lines on its four sides.
class FloorSizeEvent : public EditorEvent
{
public:
  FloorSizeEvent(int left, int right, int top, int bottom);
  void Redo() override { Apply(1); }
  void Undo() override { Apply(-1); }
  const Meta::Data* GetType() const override;

private:
  void Apply(int sign) const;

  int m_Left;
  int m_Right;
  int m_Top;
  int m_Bottom;
};
