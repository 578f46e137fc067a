#pragma once
#include "engine/System.h"

#include <memory>
#include <vector>

namespace Engine
{
class Space;

// The engine-wide system that owns the three spaces ("Level", "HUD", "Menu"),
// initialises their systems and updates them in this order every frame.
class SpaceManager : public System
{
public:
  static SpaceManager& Get();
  static bool Exists();

  // Creates the spaces 0, 1 and 2.
  SpaceManager();
  ~SpaceManager() override;

  // Updates each space in index order.
  void Update(float dt) override;
  // Initialises each space's systems, space by space.
  void Initialize() override;
  const Meta::Data* GetType() const override;

  Space* GetSpace(unsigned index) const;
  std::size_t GetSpaceCount() const { return m_Spaces.size(); }

  // Refreshes the interface elements of every space's graphics space (after
  // a window resize), through the refresh the graphics library installs.
  void UpdateUI();
  // The interface refresh of one space; the graphics library installs it
  // when its space system registers.  Null removes it.
  using SpaceUIRefresh = void (*)(Space& space);
  static void SetSpaceUIRefresh(SpaceUIRefresh refresh);
  // The editor's list of the objects of every space.
  void DrawObjectList();
  // One listing of the objects of every space.
  static void PrintAllGameObjects();

private:
  std::vector<std::unique_ptr<Space>> m_Spaces;
};
}
