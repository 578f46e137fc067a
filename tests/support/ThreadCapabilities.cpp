/*
 * Changes one capability of the calling thread: it reads the thread's sets from the kernel, flips
 * one bit of the effective set and writes them back. The permitted set goes back as it was read,
 * so a lowered capability can be raised again.
 */
#include "support/ThreadCapabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace TestSupport
{
namespace
{
// The calling thread's capability sets (the first 32 capabilities are enough
// for the file-permission overrides).
bool GetCapabilities(__user_cap_data_struct (&data)[2])
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2])
{
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, data) == 0;
}
}

bool SetThreadCapability(int capability, bool on)
{
  // Only data[0] is used, so the capability must be below 32; CAP_DAC_OVERRIDE is 1, which gives
  // bit 2.
  const unsigned bit = 1u << capability;
  __user_cap_data_struct data[2]{};
  if (!GetCapabilities(data))
    return false;
  const bool effective = (data[0].effective & bit) != 0;
  if (effective == on || (on && (data[0].permitted & bit) == 0))
    return false;
  data[0].effective = on ? data[0].effective | bit : data[0].effective & ~bit;
  return SetCapabilities(data);
}
}
