#include "luabridge/Keys.h"

namespace luabridge
{
namespace
{
// Addresses that stand for the keys; their values are never used.
char s_Getter = 0;
char s_Setter = 0;
char s_PropRef = 0;
char s_Fallback = 0;
char s_Identity = 0;
char s_ClassTag = 0;
char s_DirectAccess = 0;
char s_LookupCaches = 0;
}

// clang-format off
const void* Keys::getterKey() { return &s_Getter; }
const void* Keys::setterKey() { return &s_Setter; }
const void* Keys::propRefKey() { return &s_PropRef; }
const void* Keys::fallbackKey() { return &s_Fallback; }
const void* Keys::identityKey() { return &s_Identity; }
const void* Keys::classTagKey() { return &s_ClassTag; }
const void* Keys::directAccessKey() { return &s_DirectAccess; }
const void* Keys::lookupCachesKey() { return &s_LookupCaches; }
// clang-format on
}
