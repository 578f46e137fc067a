// Linked into every benchmark program: like the test programs, a benchmark
// runs with a scratch home of its own (support/ScratchHome.h), so that what
// it writes on the account's behalf (settings, the log, shader and font
// caches, Mesa's shader cache) never reaches the account's own folders.
#include "support/ScratchHome.h"

namespace
{
const TestSupport::ScratchHome g_ScratchHome __attribute__((init_priority(101))) ("eh-bench-home");
}
