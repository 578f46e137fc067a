// Object lives and their handles: a handle tells whether the life it names
// goes on, whatever lives began and ended since in the same slots.
#include "core/ObjectLife.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
TEST(ObjectLife, AHandleLivesExactlyAsLongAsItsLife)
{
  EXPECT_FALSE(Util::LifeHandle().IsAlive());
  EXPECT_TRUE(Util::LifeHandle().IsEmpty());

  auto first = std::make_unique<Util::ObjectLife>();
  const Util::LifeHandle handle = first->Handle();
  EXPECT_FALSE(handle.IsEmpty());
  EXPECT_TRUE(handle.IsAlive());
  first.reset();
  EXPECT_FALSE(handle.IsAlive());
  EXPECT_FALSE(handle.IsEmpty());

  // Later lives take the freed slot again: none of them revives the handle.
  for (int i = 0; i < 3; ++i)
  {
    Util::ObjectLife later;
    EXPECT_NE(later.Handle(), handle);
    EXPECT_TRUE(later.Handle().IsAlive());
    EXPECT_FALSE(handle.IsAlive());
  }
}

TEST(ObjectLife, ACopyHasALifeOfItsOwnAndAssignmentKeepsEachItsOwn)
{
  Util::ObjectLife original;
  auto copy = std::make_unique<Util::ObjectLife>(original);
  EXPECT_NE(copy->Handle(), original.Handle());
  const Util::LifeHandle copied = copy->Handle();
  *copy = original;
  EXPECT_EQ(copy->Handle(), copied);
  copy.reset();
  EXPECT_FALSE(copied.IsAlive());
  EXPECT_TRUE(original.Handle().IsAlive());
}

TEST(ObjectLife, ManyLivesEndingInAnyOrderAreToldApart)
{
  std::mt19937 random(7);
  std::vector<std::unique_ptr<Util::ObjectLife>> living;
  std::vector<Util::LifeHandle> ended;
  for (int round = 0; round < 2000; ++round)
  {
    if (living.empty() || random() % 3 != 0)
      living.push_back(std::make_unique<Util::ObjectLife>());
    else
    {
      const std::size_t at = random() % living.size();
      ended.push_back(living[at]->Handle());
      living.erase(living.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  for (const auto& life : living)
    EXPECT_TRUE(life->Handle().IsAlive());
  for (const Util::LifeHandle& handle : ended)
    EXPECT_FALSE(handle.IsAlive());
}
}
