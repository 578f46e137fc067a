/*
 * Logs the refused write for Set overrides, which pass their class's record, not the value type's.
 */
#include "reflection/Property.h"

#include "core/GameLog.h"
#include "reflection/Data.h"

namespace Meta
{
void Property::ReportReadOnly(const Data& owner) const
{
  EH_ERROR("This property is readonly! \nProperty: " + GetName() + "\nClass: " + owner.GetName());
}
}
