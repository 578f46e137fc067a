/*
 * Keeps a process-wide list of type record pointers in the order they were appended, beside a flag
 * that is set once. FinishTypeInitialization puts ten built-in types behind whatever is already
 * listed.
 */
#include "core/Immortal.h"
#include "reflection/Data.h"
#include "reflection/TypeOf.h"
#include "reflection/TypeRegistry.h"

#include <string>

namespace Meta
{
namespace
{
std::vector<const Data*>& Order()
{
  static Immortal<std::vector<const Data*>> order;
  return order.Get();
}

bool& Initialized()
{
  static bool initialized = false;
  return initialized;
}
}

bool BeginTypeInitialization()
{
  if (Initialized())
    return false;
  // Set at the start, so TypesInitialized already returns true before FinishTypeInitialization has
  // run.
  Initialized() = true;
  return true;
}

bool TypesInitialized()
{
  return Initialized();
}

void AppendToRegistrationOrder(const Data& record)
{
  // Only the address is kept: the record must outlive the list, and a repeated call lists it
  // twice.
  Order().push_back(&record);
}

void FinishTypeInitialization()
{
  RegisterBuiltinTypes();
  for (const Data* builtin :
       {&TypeOf<int>(), &TypeOf<unsigned int>(), &TypeOf<float>(), &TypeOf<bool>(),
        &TypeOf<double>(), &TypeOf<char>(), &TypeOf<short>(), &TypeOf<unsigned char>(),
        &TypeOf<unsigned short>(), &TypeOf<std::string>()})
    Order().push_back(builtin);
}

const std::vector<const Data*>& RegistrationOrder()
{
  return Order();
}
}
