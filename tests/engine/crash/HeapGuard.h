#pragma once
#include <atomic>

// Once armed (in a forked child, right before it crashes), any call of
// malloc, calloc or realloc ends the process with kHeapUsedStatus instead of
// allocating: a crash that was meant to die by its signal then shows up as a
// plain exit with that status.
namespace CrashTests
{
constexpr int kHeapUsedStatus = 97;
// Whether this test program could replace the C allocation functions (not
// under a sanitizer, which has its own).
bool HeapGuardAvailable();
void ArmHeapGuard();
}
