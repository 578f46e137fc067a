#pragma once
// The file-permission overrides of root for the calling thread only: tests
// lower them to see the modes of files and folders as another account would.

namespace TestSupport
{
// Raises or lowers the capability (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, ...)
// in the calling thread's effective set; true when it was changed (it was
// in the other state and, to raise it, permitted).
bool SetThreadCapability(int capability, bool on);
}
