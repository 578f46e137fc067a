#include "support/KilledRewrite.h"

#include "core/CoreTestSupport.h"
#include "core/Files.h"
#include "core/Replacement.h"

#include <csignal>
#include <cstddef>
#include <initializer_list>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <vector>

namespace TestSupport
{
namespace
{
// From now on the calling process (a child of one thread) is ended by
// SIGSYS at its next call of any of the system calls.  False when the
// filter could not be put in place.
bool EndAtSystemCall(std::initializer_list<unsigned> numbers)
{
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const unsigned number : numbers)
  {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Files may grow to `bytes` only, and a write past that ends the process
// (without a core file).
bool EndPastFileSize(std::size_t bytes)
{
  const rlimit noCore{0, 0};
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  return std::signal(SIGXFSZ, SIG_DFL) != SIG_ERR && ::setrlimit(RLIMIT_CORE, &noCore) == 0 &&
         ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}
}

std::string RewriteKilled(const std::string& path, const std::string& text, RewriteKill kill,
                          std::size_t limit)
{
  return CoreTest::InChild([&]() -> std::string {
    if (Util::BackupFile(path).empty())
      return "no backup";
    bool ending = false;
    switch (kill)
    {
    case RewriteKill::AtTheCut: ending = EndAtSystemCall({SYS_ftruncate}); break;
    case RewriteKill::MidWrite: ending = EndPastFileSize(limit); break;
    case RewriteKill::BeforeTheNoteGoes:
      ending = EndAtSystemCall({SYS_unlink, SYS_unlinkat});
      break;
    }
    if (!ending)
      return "the child's end could not be arranged";
    const Util::Replacement written = Util::ReplaceDataFile(path, text, Util::Backup::None);
    return "not ended: " + (written ? std::string("written") : written.reason);
  });
}

std::string EndedBy(RewriteKill kill)
{
  return kill == RewriteKill::MidWrite ? "ended by File size limit exceeded"
                                       : "ended by Bad system call";
}
}
