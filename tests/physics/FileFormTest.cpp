// Bodies and colliders in the text object format: what differs from a new
// component is written, and reading it back gives the same component.
#include "PhysicsTestSupport.h"

#include "physics/ColliderAxisCube.h"
#include "physics/ColliderPlane.h"
#include "reflection/Serializer.h"

using namespace PhysicsTest;

namespace
{
// The third argument of Write is a default-constructed C, the reference the component is compared
// with. Members equal to it are left out, so a component with nothing changed gives an empty
// string.
template <class C>
std::string Written(const C& component)
{
  Util::Serializer out;
  out.OpenWriteText();
  out.Write<Component>(component.GetTypeName(), component, C(), false, false);
  return out.GetText();
}

// Drops the first line, which holds the type name, because ReadObject is already given the type
// and starts at the opening brace. Text without a newline is read whole, as npos + 1 wraps to 0.
// Reading fills a fresh component, so members absent from the text keep their defaults.
template <class C>
C ReadBack(const std::string& text)
{
  Util::Serializer in;
  in.OpenReadText(text.substr(text.find('\n') + 1));
  C component;
  in.ReadObject(static_cast<void*>(&component), *component.GetType());
  return component;
}

TEST(PhysicsFileForm, BodyWritesWhatDiffersAndReadsItBack)
{
  PhysicsBody body;
  body.m_Velocity = {1, 2, 3};
  body.SetMaterial(Material(0.25f, 0.5f, 2.0f));
  body.SetGroup(4);
  body.SetList({1, 1, 7});
  body.SetGhost(true);
  body.SetGravity({0, -10, 0});
  const std::string text = Written(body);
  // The search is case-sensitive: it looks for a lower-case "list" and would not notice "List".
  EXPECT_NE(text.find("Material"), std::string::npos) << text;
  EXPECT_EQ(text.find("list"), std::string::npos) << "the raw list member is not written";

  const PhysicsBody read = ReadBack<PhysicsBody>(text);
  EXPECT_TRUE(Near(read.m_Velocity, {1, 2, 3}));
  EXPECT_EQ(read.GetMaterial(), Material(0.25f, 0.5f, 2.0f));
  EXPECT_EQ(read.GetGroup(), 4);
  EXPECT_EQ(read.GetList(), (std::vector<int>{1, 1, 7}));
  EXPECT_TRUE(read.GetGhost());
  EXPECT_TRUE(Near(read.GetGravity(), {0, -10, 0}));
  EXPECT_TRUE(read.Compare(body));
  EXPECT_EQ(Written(PhysicsBody()), "") << "a default body differs in nothing";
}

TEST(PhysicsFileForm, CollidersReadTheirSizesThroughTheirSetters)
{
  ColliderAxisCube box;
  // Dimensions are full sizes while the box reports half extents, so 2, 1, 3 must come back as 1,
  // 0.5, 1.5.
  box.SetDimensions({2, 1, 3});
  const ColliderAxisCube readBox = ReadBack<ColliderAxisCube>(Written(box));
  EXPECT_TRUE(Near(readBox.GetBox().HalfExtents(), {1, 0.5f, 1.5f}));

  // A normal in a file is normalised on the way in, like a script's.
  const ColliderPlane plane =
    ReadBack<ColliderPlane>("ColliderPlane\n{\n  Normal { 0 0 4 }\n  Offset { 1 2 3 }\n}\n");
  // The normal (0, 0, 4) has length 4 and is divided down to (0, 0, 1); the offset is a position
  // and keeps its length.
  EXPECT_TRUE(Near(plane.GetNormal(), {0, 0, 1}));
  EXPECT_TRUE(Near(plane.GetOffset(), {1, 2, 3}));
}
}
