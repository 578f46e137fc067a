#include "engine/GameObjectHandle.h"

#include "engine/GameObject.h"

GameObjectHandle::GameObjectHandle(const GameObject* object)
{
  if (!object)
    return;
  m_Life = object->GetObjectLife().Handle();
  // Handles hand out the object as those who hold it may change it.
  m_Object = const_cast<GameObject*>(object);
}
