#pragma once
// The reflection layer in one include: type records and their registry, class
// information, typed values, entries (members, methods, properties), the
// registration sequence and enumerations.
#include "reflection/Any.h"
#include "reflection/ClassInfo.h"
#include "reflection/Data.h"
#include "reflection/DataInfo.h"
#include "reflection/EnumMeta.h"
#include "reflection/EnumRegistration.h"
#include "reflection/LuaProperty.h"
#include "reflection/Member.h"
#include "reflection/MemberRecord.h"
#include "reflection/Method.h"
#include "reflection/MethodFamilies.h"
#include "reflection/Property.h"
#include "reflection/PropertyFamilies.h"
#include "reflection/Registrar.h"
#include "reflection/ScriptHooks.h"
#include "reflection/Serializer.h"
#include "reflection/TypeOf.h"
#include "reflection/TypeRegistry.h"
