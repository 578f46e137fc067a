#pragma once
// A higher library including a lower one: allowed.
#include "low/Low.h"
