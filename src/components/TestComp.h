#pragma once
#include "engine/Component.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// A component that holds one data member of each kind of standard container
// the text format knows, so that their reading, writing, comparison and
// copying can be tried on real objects and archetype files.  Only the pair
// shows in the editor.
class TestComp : public Component
{
public:
  TestComp() = default;

  std::unique_ptr<Component> Clone() const override;
  // The pair's editor, labelled "PairTest"; true when it changed.
  bool DisplayToEditor() override;
  const Meta::Data* GetType() const override;

  std::pair<int, std::string> m_PairTest{1, "blah"};
  std::map<std::string, int> m_MapTest;
  std::unordered_map<std::string, double> m_UMapTest;
  std::multimap<int, unsigned int> m_MMapTest;
  std::unordered_multimap<float, char> m_UMMapTest;
  std::set<int> m_SetTest;
  std::unordered_set<double> m_USetTest;
  std::multiset<std::string> m_MSetTest;
  std::unordered_multiset<unsigned char> m_UMSetTest;
};
