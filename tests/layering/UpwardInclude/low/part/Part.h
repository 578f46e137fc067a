#pragma once
// A sub-folder owned by a later library may include its parent folder's library.
#include "low/Low.h"
