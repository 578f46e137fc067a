/*
 * Registers one member of each standard container kind with reflection so that the text format can
 * be exercised on a real component. Clone copies all of them through the implicit copy
 * constructor, while the editor touches the pair alone.
 */
#include "components/TestComp.h"

#include "engine/GameObject.h"
#include "reflection/Registrar.h"
#include "reflection/ValueEdit.h"

std::unique_ptr<Component> TestComp::Clone() const
{
  return std::make_unique<TestComp>(*this);
}

bool TestComp::DisplayToEditor()
{
  return Meta::Widgets::EditPair("PairTest", m_PairTest);
}

const Meta::Data* TestComp::GetType() const
{
  return &Meta::TypeOf<TestComp>();
}

template <>
void Meta::Register<TestComp>(Meta::Data& record)
{
  Meta::Registrar<TestComp> r(record, "TestComp");
  r.ValueHandler();
  r.Parent<Component>();
  // Scripts reach an object's TestComp as object.TestComp (nil without one).
  Meta::TypeOf<GameObject>()
    .AddProperty(Meta::Property_get_class<GameObject, TestComp*>::Create(
      "TestComp", &GameObject::GetComponent<TestComp>))
    .SetExpose();
  Component::RegisterComponentType<TestComp>("TestComp", &record);
  // Written to and read from files, compared with the archetype; not bound to scripts.
  r.AddMember("m_PairTest", &TestComp::m_PairTest).SetSerialize();
  // A map keeps one value per key, whereas the multimaps and multisets below keep repeats: 3
  // inserted twice stays twice in a multiset but once in a set.
  r.AddMember("m_MapTest", &TestComp::m_MapTest).SetSerialize();
  // Unordered containers promise no iteration order, so equal contents may be visited in different
  // sequences.
  r.AddMember("m_UMapTest", &TestComp::m_UMapTest).SetSerialize();
  r.AddMember("m_MMapTest", &TestComp::m_MMapTest).SetSerialize();
  r.AddMember("m_UMMapTest", &TestComp::m_UMMapTest).SetSerialize();
  r.AddMember("m_SetTest", &TestComp::m_SetTest).SetSerialize();
  r.AddMember("m_USetTest", &TestComp::m_USetTest).SetSerialize();
  r.AddMember("m_MSetTest", &TestComp::m_MSetTest).SetSerialize();
  r.AddMember("m_UMSetTest", &TestComp::m_UMSetTest).SetSerialize();
  // The record is handed over last, once the parent and all members are on it.
  r.HandOver(Meta::OrderKey::Default);
}
