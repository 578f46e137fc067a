// Editor widgets of member and property records, drawn in a GUI frame
// without a renderer and without user input: nothing may change.
#include "SerializerTestSupport.h"

#include "components/TestComp.h"
#include "support/GuiContext.h"

#include <imgui.h>

using namespace SerializerTest;

namespace
{
// A GUI context whose frames draw in one window.
class GuiFrame
{
public:
  // Runs `draw` inside one frame's window and returns what it returned.
  bool Frame(const std::function<bool()>& draw)
  {
    return TestSupport::GuiContext::WindowFrame("Records", 0, draw);
  }

private:
  // Lives as long as the fixture, so the frames of one test share one GUI context, while
  // googletest builds a new fixture, and with it a new context, for the next test.
  TestSupport::GuiContext m_Context;
};

class Edit : public testing::Test
{
protected:
  void SetUp() override { RegisterTestTypes(); }
  GuiFrame m_Gui;
};

// The setters count their calls, which lets a test tell a value that was stored back unchanged
// from one that was not stored at all; comparing the value alone could not show this.
struct Holder
{
  std::string m_Text;
  unsigned m_Big = 0;
  int m_Whole = 0;
  float m_Real = 0.0f;
  Math::Quaternion m_Turn;
  std::vector<int> m_List;
  int textSets = 0;
  int wholeSets = 0;
  void SetText(const std::string& text)
  {
    m_Text = text;
    ++textSets;
  }
  void SetWhole(int whole)
  {
    m_Whole = whole;
    ++wholeSets;
  }
  float GetReal() const { return m_Real; }
  int realSets = 0;
  void SetReal(float real)
  {
    m_Real = real;
    ++realSets;
  }
};
}

TEST_F(Edit, ALongStringAndALargeUnsignedStayAsTheyAre)
{
  Meta::MemberD_class<Holder, std::string> text("m_Text", Meta::OffsetOf(&Holder::m_Text));
  // With the setter attached, a store that goes through it shows up in textSets; m_Big has no
  // setter, so only its value can be checked.
  text.SetSetter(&Holder::SetText);
  Meta::MemberD_class<Holder, unsigned> big("m_Big", Meta::OffsetOf(&Holder::m_Big));

  Holder holder;
  // The letters repeat after 26, so a text cut short or shifted would differ from the copy in
  // original.
  for (int i = 0; i < 2000; ++i)
    holder.m_Text += static_cast<char>('a' + i % 26);
  const std::string original = holder.m_Text;
  // 2147483653 is above the largest 32-bit int, 2147483647, and a float would round it to
  // 2147483648, so a detour through either type would show.
  holder.m_Big = (1u << 31) + 5u;

  // Repeated frames in one context would also reveal a change that appears only after the first
  // drawing.
  for (int frame = 0; frame < 3; ++frame)
  {
    EXPECT_FALSE(m_Gui.Frame([&] { return text.Edit(&holder); }));
    EXPECT_FALSE(m_Gui.Frame([&] { return big.Edit(&holder); }));
  }
  EXPECT_EQ(holder.m_Text, original);
  EXPECT_EQ(holder.textSets, 0);
  EXPECT_EQ(holder.m_Big, (1u << 31) + 5u);

  // The script value handler's field keeps it as well.
  Any value((1u << 31) + 5u);
  EXPECT_FALSE(m_Gui.Frame([&] { return LuaProperty::Find("unsigned")->Edit("Big", value); }));
  EXPECT_EQ(value.Get<unsigned>(), (1u << 31) + 5u);
  Any longText(original);
  EXPECT_FALSE(m_Gui.Frame([&] { return LuaProperty::Find("string")->Edit("Text", longText); }));
  EXPECT_EQ(longText.Get<std::string>(), original);
}

TEST_F(Edit, AnUntouchedMemberIsStoredBackUnchangedAndAPropertyIsNot)
{
  Meta::MemberD_class<Holder, int> whole("m_Whole", Meta::OffsetOf(&Holder::m_Whole));
  whole.SetSetter(&Holder::SetWhole);
  auto real =
    Meta::Property_class<Holder, float, float>::Create("Real", &Holder::GetReal, &Holder::SetReal);
  Meta::MemberD_class<Holder, Math::Quaternion> turn("m_Turn", Meta::OffsetOf(&Holder::m_Turn));
  Meta::MemberD_class<Holder, std::vector<int>> list("m_List", Meta::OffsetOf(&Holder::m_List));

  Holder holder;
  // 16777217 is the first positive whole number a float cannot hold; passing through one would
  // give 16777216.
  holder.m_Whole = (1 << 24) + 1;
  holder.m_Turn = Math::Quaternion::CreateFromEuler(10, 20, 30);
  holder.m_List = {1, 2, 3};
  EXPECT_FALSE(m_Gui.Frame([&] { return whole.Edit(&holder); }));
  // Edit returned false although the setter ran once: the result tells whether the value was
  // changed, not whether it was stored.
  EXPECT_EQ(holder.wholeSets, 1);
  EXPECT_EQ(holder.m_Whole, (1 << 24) + 1);
  EXPECT_FALSE(m_Gui.Frame([&] { return real->Edit(&holder); }));
  // Unlike the member above, an untouched property does not reach its setter.
  EXPECT_EQ(holder.realSets, 0);
  EXPECT_FALSE(m_Gui.Frame([&] { return turn.Edit(&holder); }));
  EXPECT_FALSE(m_Gui.Frame([&] { return list.Edit(&holder); }));
  EXPECT_EQ(holder.m_List, (std::vector<int>{1, 2, 3}));
}

TEST_F(Edit, TheTestCompShowsItsPair)
{
  TestComp comp;
  EXPECT_FALSE(m_Gui.Frame([&] { return comp.DisplayToEditor(); }));
  EXPECT_EQ(comp.m_PairTest, (std::pair<int, std::string>(1, "blah")));
  const Meta::Member* pair = Meta::TypeOf<TestComp>().GetMember("PairTest");
  const Meta::Member* map = Meta::TypeOf<TestComp>().GetMember("MapTest");
  comp.m_MapTest = {{"k", 1}};
  // The map is drawn only if the pair's Edit returns false, so a false result means that both were
  // drawn and neither reported a change.
  EXPECT_FALSE(m_Gui.Frame([&] { return pair->Edit(&comp) || map->Edit(&comp); }));
  EXPECT_EQ(comp.m_MapTest.size(), 1u);
}
