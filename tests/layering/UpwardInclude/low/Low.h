#pragma once
// A lower library reaching up: the check must report this line.
#include "high/High.h"
