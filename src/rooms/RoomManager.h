#pragma once

namespace Meta
{
class Data;
}

// The rooms of the game, their biomes and the choice of the next room.
class RoomManager
{
public:
  static RoomManager& Get();
  // Destroys the room manager and its rooms (shutdown).
  static void Destroy();

  RoomManager() = default;
  RoomManager(const RoomManager&) = delete;
  RoomManager& operator=(const RoomManager&) = delete;
  virtual ~RoomManager() = default;
  virtual const Meta::Data* GetType() const;

  // Loads "Biomes.txt" and every room file and makes the first room current.
  void Initialize();
};
