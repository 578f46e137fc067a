#include "platform/Crash.h"

#include "core/FatalEnding.h"
#include "core/FinalWrite.h"
#include "platform/AlternateSignalStack.h"
#include "platform/LocalTimeTable.h"
#include "platform/SignalSafeWriter.h"
#include "platform/Symbols.h"
#include "platform/ThreadSignalStacks.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <ucontext.h>
#include <unistd.h>

namespace Platform::Crash
{
namespace
{
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr std::size_t kMaxFrames = 128;
constexpr std::size_t kNoteCapacity = 2048;
// The real-time signal that asks a thread for its stack, counted from the
// first one the C library leaves to programs.
constexpr int kStackSignalAboveFirst = 4;
// Local-time offsets are recorded for this long after installation.
constexpr std::time_t kTimeTableSpan = 400 * 86400;

static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler needs a lock-free flag");

// Everything the handler reads, prepared by Install() in normal context.
struct HandlerState
{
  bool installed = false;
  char folder[PATH_MAX] = {};
  char prefix[NAME_MAX + 1] = {};
  LocalTimeTable localTime;
  struct sigaction previous[kSignalCount] = {};
  std::unique_ptr<AlternateSignalStack> stack;
  // The thread that is writing the dump; 0 while none is.
  std::atomic<pid_t> dumpingThread{0};
  char note[kNoteCapacity] = {};
  std::size_t noteLength = 0;
  // The program's log, opened for appending (-1: none), and its path, by
  // which the handler finds the log made again after its folder was removed.
  std::atomic<int> logFd{-1};
  char logPath[PATH_MAX] = {};
  // The signal by which the thread that writes a dump asks each other
  // thread for its stack, the thread asked (0: none), the last threads
  // that began and that finished writing their stacks, and the dump they
  // write them into.
  int stackSignal = 0;
  struct sigaction previousStackAction = {};
  std::atomic<pid_t> stackAsked{0};
  std::atomic<pid_t> stackBegun{0};
  std::atomic<pid_t> stackWritten{0};
  std::atomic<int> stackFd{-1};
};

// How long a thread asked for its stack may take to begin its answer, and
// to write it once begun (a thread that does not answer costs only the
// first wait).
constexpr long kAnswerMilliseconds = 1000;
constexpr long kWritingMilliseconds = 3000;

HandlerState& State()
{
  static HandlerState state;
  return state;
}

const char* SignalName(int signal)
{
  switch (signal)
  {
  case SIGSEGV: return "SIGSEGV";
  case SIGBUS: return "SIGBUS";
  case SIGFPE: return "SIGFPE";
  case SIGILL: return "SIGILL";
  case SIGABRT: return "SIGABRT";
  default: return "signal";
  }
}

const char* SignalMeaning(int signal)
{
  switch (signal)
  {
  case SIGSEGV: return "invalid memory access";
  case SIGBUS: return "bus error";
  case SIGFPE: return "arithmetic exception";
  case SIGILL: return "illegal instruction";
  case SIGABRT: return "abort";
  default: return "fatal signal";
  }
}

const char* CodeName(int signal, int code)
{
  switch (code)
  {
  case SI_USER: return "SI_USER (sent by kill)";
  case SI_TKILL: return "SI_TKILL (sent by tkill or raise)";
  case SI_QUEUE: return "SI_QUEUE (sent by sigqueue)";
  case SI_KERNEL: return "SI_KERNEL";
  default: break;
  }
  // The fault codes of the signals a fault raises (plain data: read from the
  // signal handler).
  struct FaultCode
  {
    int signal;
    int code;
    const char* name;
  };
  static const FaultCode kFaultCodes[] = {
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR (address not mapped)"},
    {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR (access not permitted)"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN (misaligned address)"},
    {SIGBUS, BUS_ADRERR, "BUS_ADRERR (no physical memory behind the address)"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR (hardware error)"},
    {SIGFPE, FPE_INTDIV, "FPE_INTDIV (integer division by zero)"},
    {SIGFPE, FPE_INTOVF, "FPE_INTOVF (integer overflow)"},
    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV (floating-point division by zero)"},
    {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF (floating-point overflow)"},
    {SIGFPE, FPE_FLTUND, "FPE_FLTUND (floating-point underflow)"},
    {SIGFPE, FPE_FLTRES, "FPE_FLTRES (inexact floating-point result)"},
    {SIGFPE, FPE_FLTINV, "FPE_FLTINV (invalid floating-point operation)"},
    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC (illegal opcode)"},
    {SIGILL, ILL_ILLOPN, "ILL_ILLOPN (illegal operand)"},
    {SIGILL, ILL_ILLADR, "ILL_ILLADR (illegal addressing mode)"},
    {SIGILL, ILL_ILLTRP, "ILL_ILLTRP (illegal trap)"},
    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC (privileged opcode)"},
  };
  for (const FaultCode& fault : kFaultCodes)
  {
    if (fault.signal == signal && fault.code == code)
      return fault.name;
  }
  return "";
}

// A signal sent by a process carries its sender, not a faulting address.
bool IsSentByProcess(const siginfo_t* info)
{
  return info &&
         (info->si_code == SI_USER || info->si_code == SI_TKILL || info->si_code == SI_QUEUE);
}

const void* InstructionPointer(const void* context)
{
  if (!context)
    return nullptr;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return nullptr;
#endif
}

void WriteRegisters(SignalSafeWriter& out, const void* context)
{
  if (!context)
    return;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  struct Named
  {
    const char* name;
    int index;
  };
  static const Named kRegisters[] = {
    {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"eflags", REG_EFL}, {"rax", REG_RAX},
    {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},    {"rdi", REG_RDI},
    {"r8", REG_R8},   {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11},    {"r12", REG_R12},
    {"r13", REG_R13}, {"r14", REG_R14}, {"r15", REG_R15}};
  out.Text("\nRegisters:\n");
  int column = 0;
  for (const Named& reg : kRegisters)
  {
    out.Text("  ").Text(reg.name).Text(" = ").Hex(
      static_cast<std::uint64_t>(uc->uc_mcontext.gregs[reg.index]), 16);
    if (++column % 4 == 0)
      out.Char('\n');
  }
  if (column % 4 != 0)
    out.Char('\n');
#elif defined(__aarch64__)
  out.Text("\nRegisters:\n");
  out.Text("  pc = ")
    .Hex(uc->uc_mcontext.pc, 16)
    .Text("  sp = ")
    .Hex(uc->uc_mcontext.sp, 16)
    .Char('\n');
  for (int i = 0; i < 31; ++i)
  {
    out.Text("  x").Unsigned(i, 2).Text(" = ").Hex(uc->uc_mcontext.regs[i], 16);
    if (i % 4 == 3)
      out.Char('\n');
  }
  out.Char('\n');
#else
  (void)out;
  (void)uc;
#endif
}

void SinkToWriter(const char* text, std::size_t length, void* context)
{
  static_cast<SignalSafeWriter*>(context)->Text(text, length);
}

void WriteFrame(SignalSafeWriter& out, std::size_t index, const void* address, bool isReturnAddress)
{
  out.Char('#')
    .Unsigned(index)
    .Text(index < 10    ? "   "
          : index < 100 ? "  "
                        : " ")
    .Pointer(address);

  // A return address may already belong to the next function when the call
  // was the last instruction of its caller: look up the call itself.
  const char* lookup = static_cast<const char*>(address) - (isReturnAddress ? 1 : 0);
  SymbolInfo symbol;
  if (!LookUpSymbol(lookup, symbol))
  {
    out.Text(" ??\n");
    return;
  }
  out.Text(" in ");
  if (symbol.name)
  {
    Demangle(symbol.name, SinkToWriter, &out);
    out.Text(" + ").Hex(static_cast<std::uint64_t>(static_cast<const char*>(address) -
                                                   static_cast<const char*>(symbol.symbolAddress)));
  }
  else
    out.Text("??");
  out.Text(" (").Text(symbol.module ? symbol.module : "?");
  if (symbol.moduleBase)
    out.Text(" + ").Hex(static_cast<std::uint64_t>(static_cast<const char*>(address) -
                                                   static_cast<const char*>(symbol.moduleBase)));
  out.Text(")\n");
}

// The frames of the calling thread's stack, from the instruction the
// signal interrupted.
void WriteFrames(SignalSafeWriter& out, const void* context)
{
  void* frames[kMaxFrames];
  const int count = backtrace(frames, static_cast<int>(kMaxFrames));

  // The first frames are this handler's own and the signal trampoline: start
  // at the interrupted instruction when it is among the frames.
  int first = 0;
  const void* interrupted = InstructionPointer(context);
  for (int i = 0; i < count; ++i)
  {
    if (frames[i] == interrupted)
    {
      first = i;
      break;
    }
  }
  for (int i = first; i < count; ++i)
    WriteFrame(out, static_cast<std::size_t>(i - first), frames[i],
               i != first || interrupted == nullptr);
  if (count == static_cast<int>(kMaxFrames))
    out.Text("(deeper frames cut)\n");
}

void WriteBacktrace(SignalSafeWriter& out, const void* context)
{
  out.Text("\nBacktrace:\n");
  WriteFrames(out, context);
}

pid_t CurrentThread()
{
  return static_cast<pid_t>(syscall(SYS_gettid));
}

void Pause(long milliseconds)
{
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000 * 1000};
  nanosleep(&pause, nullptr);
}

// Waits until the mark names the thread, at most the given time; true
// when it does.
bool AwaitMark(const std::atomic<pid_t>& mark, pid_t thread, long milliseconds)
{
  for (long waited = 0; waited < milliseconds; ++waited)
  {
    if (mark.load() == thread)
      return true;
    Pause(1);
  }
  return mark.load() == thread;
}

// The value of a line of a /proc status file (from `line` up to `end`)
// when the line begins with the key ("Name:"): what follows the key and
// the tab after it.  Null for a line of another key.
const char* StatusValue(const char* line, const char* end, const char* key)
{
  for (; *key != '\0'; ++key, ++line)
    if (line == end || *line != *key)
      return nullptr;
  return line < end && *line == '\t' ? line + 1 : line;
}

// What /proc tells of another thread of the process: its name, and whether
// it blocks the signal that asks for its stack (the GPU driver's threads
// block every signal).  False when the thread has gone.
bool LookAtThread(pid_t thread, int signal, char (&name)[32], bool& blocksSignal)
{
  char path[64];
  std::size_t length = AppendBounded(path, sizeof path, 0, "/proc/self/task/");
  length = AppendDecimal(path, sizeof path, length, static_cast<std::uint64_t>(thread));
  AppendBounded(path, sizeof path, length, "/status");
  const int status = open(path, O_RDONLY | O_CLOEXEC);
  if (status < 0)
    return false;
  char text[4096];
  std::size_t size = 0;
  for (;;)
  {
    const ssize_t got = read(status, text + size, sizeof text - 1 - size);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    size += static_cast<std::size_t>(got);
  }
  close(status);
  text[size] = '\0';

  // "Name:\t<name>\n" and "SigBlk:\t<mask in hexadecimal>\n", one a line.
  name[0] = '\0';
  blocksSignal = false;
  for (const char* line = text; *line != '\0';)
  {
    const char* end = line;
    while (*end != '\0' && *end != '\n')
      ++end;
    if (const char* value = StatusValue(line, end, "Name:"))
    {
      std::size_t used = 0;
      for (const char* c = value; c < end && used + 1 < sizeof name; ++c)
        name[used++] = *c;
      name[used] = '\0';
    }
    else if (const char* mask = StatusValue(line, end, "SigBlk:"))
    {
      std::uint64_t bits = 0;
      for (const char* c = mask; c < end; ++c)
      {
        if (*c >= '0' && *c <= '9')
          bits = bits << 4 | static_cast<std::uint64_t>(*c - '0');
        else if (*c >= 'a' && *c <= 'f')
          bits = bits << 4 | static_cast<std::uint64_t>(*c - 'a' + 10);
      }
      blocksSignal = signal > 0 && signal <= 64 && (bits >> (signal - 1) & 1) != 0;
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return true;
}

// Asks the thread for its stack (OnStackRequest), which it writes into the
// dump itself; notes in the dump when it gives none.
void AskForStack(SignalSafeWriter& out, HandlerState& state, pid_t thread)
{
  out.Flush();
  state.stackAsked.store(thread);
  pid_t asked = thread;
  if (syscall(SYS_tgkill, getpid(), thread, state.stackSignal) != 0)
  {
    state.stackAsked.compare_exchange_strong(asked, 0);
    out.Text("(it has ended)\n");
    return;
  }
  // A thread that took the request writes its stack; one that did not
  // take it in time never will (the request is withdrawn).
  if (AwaitMark(state.stackBegun, thread, kAnswerMilliseconds) ||
      !state.stackAsked.compare_exchange_strong(asked, 0))
  {
    if (!AwaitMark(state.stackWritten, thread, kWritingMilliseconds))
      out.Text("(its stack was not written whole in time)\n");
    return;
  }
  out.Text("(its stack is not known: the thread did not answer)\n");
}

// Every other thread of the process with its stack: where each was when
// the process ended, so that a thread held somewhere (a game that hangs) is
// told from one that works on.
void WriteOtherThreads(SignalSafeWriter& out, HandlerState& state, pid_t self)
{
  out.Text("\nOther threads:\n");
  const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (tasks < 0)
  {
    out.Text("(not readable)\n");
    return;
  }
  // The entries getdents64 gives.
  struct Entry
  {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[1];
  };
  char entries[2048];
  std::size_t others = 0;
  for (;;)
  {
    const long got = syscall(SYS_getdents64, tasks, entries, sizeof entries);
    if (got <= 0)
      break;
    for (long at = 0; at < got;)
    {
      const Entry* entry = reinterpret_cast<const Entry*>(entries + at);
      at += entry->length;
      pid_t thread = 0;
      for (const char* c = entry->name; *c >= '0' && *c <= '9'; ++c)
        thread = thread * 10 + (*c - '0');
      if (thread <= 0 || thread == self)
        continue;
      char name[32];
      bool blocksSignal = false;
      if (!LookAtThread(thread, state.stackSignal, name, blocksSignal))
        continue;
      ++others;
      out.Text("\nThread ").Decimal(thread).Text(" \"").Text(name).Text("\":\n");
      if (blocksSignal)
        out.Text("(its stack is not known: the thread blocks signals)\n");
      else
        AskForStack(out, state, thread);
    }
  }
  close(tasks);
  if (others == 0)
    out.Text("(none)\n");
}

void WriteMemoryMap(SignalSafeWriter& out)
{
  out.Text("\nMemory map (/proc/self/maps):\n");
  const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps < 0)
  {
    out.Text("(not readable)\n");
    return;
  }
  out.CopyFrom(maps);
  close(maps);
}

void WriteReport(SignalSafeWriter& out, HandlerState& state, int signal, const siginfo_t* info,
                 const void* context, pid_t thread, const char* stamp)
{
  out.Text("Emberhollow crash dump\n");
  // The stamp without its leading "--".
  out.Text("Local time: ").Text(stamp + 2).Char('\n');
  out.Text("Signal: ")
    .Decimal(signal)
    .Text(" (")
    .Text(SignalName(signal))
    .Text(", ")
    .Text(SignalMeaning(signal))
    .Text(")\n");
  if (info)
  {
    out.Text("Code: ").Decimal(info->si_code);
    const char* code = CodeName(signal, info->si_code);
    if (*code)
      out.Char(' ').Text(code);
    out.Char('\n');
  }
  if (IsSentByProcess(info))
    out.Text("Faulting address: none (sent by process ").Decimal(info->si_pid).Text(")\n");
  else
    out.Text("Faulting address: ").Pointer(info ? info->si_addr : nullptr).Char('\n');
  if (const void* ip = InstructionPointer(context))
    out.Text("Instruction: ").Pointer(ip).Char('\n');

  char threadName[17] = {};
  prctl(PR_GET_NAME, threadName, 0, 0, 0);
  const pid_t process = getpid();
  out.Text("Process: ").Decimal(process).Char('\n');
  out.Text("Thread: ")
    .Decimal(thread)
    .Text(" \"")
    .Text(threadName)
    .Char('"')
    .Text(thread == process ? " (main thread)\n" : "\n");
  if (state.noteLength > 0)
    out.Text("Note: ").Text(state.note, state.noteLength).Char('\n');

  WriteRegisters(out, context);
  WriteBacktrace(out, context);
  WriteOtherThreads(out, state, thread);
  WriteMemoryMap(out);
}

// Makes every missing folder of the path (which ends with "/"), each level
// with mkdir, which is async-signal-safe.
void MakeFolderChain(const char* folder)
{
  char prefix[PATH_MAX];
  std::size_t length = 0;
  for (const char* c = folder; *c != '\0' && length + 1 < sizeof(prefix); ++c)
  {
    prefix[length++] = *c;
    if (*c == '/' && length > 1)
    {
      prefix[length] = '\0';
      mkdir(prefix, 0755);
    }
  }
}

// The log's descriptor; when its file was removed (with its folder) since
// it was opened, the file at the log's path, where the log writes again.
int LiveLogFile(HandlerState& state)
{
  const int logFd = state.logFd.load();
  struct stat info
  {
  };
  if (logFd < 0 || fstat(logFd, &info) != 0 || info.st_nlink != 0 || state.logPath[0] == '\0')
    return logFd;
  const int current = OpenRegularFileForWriting(state.logPath, O_WRONLY | O_APPEND | O_CREAT);
  return current >= 0 ? current : logFd;
}

std::size_t BuildPath(const HandlerState& state, const char* stamp, char* path,
                      std::size_t capacity)
{
  std::size_t length = AppendBounded(path, capacity, 0, state.folder);
  length = AppendBounded(path, capacity, length, state.prefix);
  length = AppendBounded(path, capacity, length, stamp);
  return AppendBounded(path, capacity, length, ".dmp");
}

void WriteDump(HandlerState& state, int signal, const siginfo_t* info, const void* context,
               pid_t thread)
{
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char stamp[kTimestampCapacity];
  FormatTimestamp(state.localTime.ToLocal(now.tv_sec), stamp);

  char path[PATH_MAX + NAME_MAX + kTimestampCapacity + 8];
  BuildPath(state, stamp, path, sizeof(path));

  // The folder may have been removed since installation, with the folders
  // above it.
  MakeFolderChain(state.folder);
  const int fd = OpenRegularFileForWriting(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd >= 0)
  {
    state.stackFd.store(fd);
    {
      SignalSafeWriter out(fd);
      WriteReport(out, state, signal, info, context, thread, stamp);
    }
    state.stackFd.store(-1);
    close(fd);
  }

  SignalSafeWriter console(STDERR_FILENO);
  console.Text("Fatal signal ")
    .Text(SignalName(signal))
    .Text(fd >= 0 ? ": crash dump written to " : ": crash dump could not be written to ")
    .Text(path)
    .Char('\n');

  // The log gets its last entry in the log's own form, written at its end.
  if (const int logFd = LiveLogFile(state); logFd >= 0)
  {
    SignalSafeWriter log(logFd);
    log.Text("[FATAL] The game crashed: signal ")
      .Text(SignalName(signal))
      .Text(" (")
      .Text(SignalMeaning(signal))
      .Text(fd >= 0 ? "); crash dump written to " : "); the crash dump could not be written to ")
      .Text(path)
      .Char('\n');
  }
}

// Ends the process by the signal's default action.
[[noreturn]] void DieBy(int signal)
{
  struct sigaction action
  {
  };
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// A thread that fails while another thread's FATAL report is asked (its
// library met the same shortage: GLib's allocator aborts when memory runs
// out) ends the program as that report ends it, with one FATAL and a
// failure status, the reason said on the standard error and in the log.
// A signal another process sent (a guard that ends a hang) still writes
// its dump.
bool EndsWithTheFatalAsked(int signal, const siginfo_t* info)
{
  if (!Core::FatalAskedOnAnotherThread())
    return false;
  if (IsSentByProcess(info) && info->si_pid != getpid())
    return false;
  SignalSafeWriter console(STDERR_FILENO);
  console.Text("Signal ")
    .Text(SignalName(signal))
    .Text(" on another thread while the FATAL report was asked; the game ends.\n");
  return true;
}

void OnFatalSignal(int signal, siginfo_t* info, void* context)
{
  HandlerState& state = State();
  if (EndsWithTheFatalAsked(signal, info))
  {
    char line[160];
    std::size_t length = AppendBounded(line, sizeof(line), 0, "[WARNING] A thread failed (");
    length = AppendBounded(line, sizeof(line), length, SignalName(signal));
    AppendBounded(line, sizeof(line), length,
                  ") while the FATAL report above was asked; the game ends.\n");
    FinishWithoutDump(line);
    _exit(EXIT_FAILURE);
  }
  const pid_t thread = CurrentThread();
  pid_t expected = 0;
  if (state.dumpingThread.compare_exchange_strong(expected, thread))
  {
    WriteDump(state, signal, info, context, thread);
    Core::RunFinalWrite();
  }
  else if (expected != thread)
  {
    // Another thread is writing its dump and will end the process; give it time.
    for (int i = 0; i < 100; ++i)
      Pause(100);
  }
  DieBy(signal);
}

// A thread asked for its stack by the thread writing a dump writes it into
// the dump, from where the signal interrupted it.  A late signal, after
// the asking thread gave up on it, writes nothing.
void OnStackRequest(int, siginfo_t* info, void* context)
{
  const int savedErrno = errno;
  HandlerState& state = State();
  const pid_t self = CurrentThread();
  pid_t asked = self;
  if (info && info->si_pid == getpid() && state.stackAsked.compare_exchange_strong(asked, 0))
  {
    state.stackBegun.store(self);
    {
      SignalSafeWriter out(state.stackFd.load());
      WriteFrames(out, context);
    }
    state.stackWritten.store(self);
  }
  errno = savedErrno;
}

// The first backtrace loads the unwinder library, and the first symbol look-up
// and demangling touch their tables: do both now, not inside the handler.
void WarmUp()
{
  void* frames[4];
  backtrace(frames, 4);
  SymbolInfo symbol;
  LookUpSymbol(reinterpret_cast<const void*>(&WarmUp), symbol);
  DemangledName(
    "_ZN8Platform5Crash7InstallERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES8_");
}
}

bool Install(const std::string& folder, const std::string& namePrefix)
{
  HandlerState& state = State();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  AppendBounded(state.folder, sizeof(state.folder), 0, folder.c_str());
  AppendBounded(state.prefix, sizeof(state.prefix), 0, namePrefix.c_str());
  const std::time_t now = std::time(nullptr);
  state.localTime.Build(now - 86400, kTimeTableSpan);
  if (state.installed)
    return true;

  WarmUp();
  if (!state.stack)
    state.stack = std::make_unique<AlternateSignalStack>();
  // Every thread started from here on, the libraries' too, can run the
  // handler after its stack overflowed.
  ThreadSignalStacks::Enable();

  struct sigaction action
  {
  };
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals)
    sigaddset(&action.sa_mask, signal);

  bool ok = true;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    ok = sigaction(kSignals[i], &action, &state.previous[i]) == 0 && ok;

  // A signal of the program's own (none of the C library's or the system's)
  // asks the other threads for their stacks.  Calls it interrupts go on.
  state.stackSignal = SIGRTMIN + kStackSignalAboveFirst;
  struct sigaction request
  {
  };
  request.sa_sigaction = OnStackRequest;
  request.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&request.sa_mask);
  ok = sigaction(state.stackSignal, &request, &state.previousStackAction) == 0 && ok;
  state.installed = true;
  return ok;
}

void Uninstall()
{
  HandlerState& state = State();
  if (!state.installed)
    return;
  for (std::size_t i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &state.previous[i], nullptr);
  sigaction(state.stackSignal, &state.previousStackAction, nullptr);
  state.installed = false;
}

bool IsInstalled()
{
  return State().installed;
}

std::string DumpPath(std::time_t when)
{
  const HandlerState& state = State();
  char stamp[kTimestampCapacity];
  FormatTimestamp(state.localTime.ToLocal(when), stamp);
  char path[PATH_MAX + NAME_MAX + kTimestampCapacity + 8];
  BuildPath(state, stamp, path, sizeof(path));
  return path;
}

void FinishWithoutDump(const char* logLine)
{
  Core::RunFinalWrite();
  WriteLogLine(logLine);
}

void WriteLogLine(const char* logLine)
{
  HandlerState& state = State();
  const int logFd = LiveLogFile(state);
  if (logFd < 0)
    return;
  {
    SignalSafeWriter log(logFd);
    log.Text(logLine);
  }
  // The log made again at its path was opened for this line only.
  if (logFd != state.logFd.load())
    close(logFd);
}

void SetLogFile(const std::string& path)
{
  HandlerState& state = State();
  AppendBounded(state.logPath, sizeof(state.logPath), 0, path.c_str());
  const int previous = state.logFd.exchange(
    path.empty() ? -1 : OpenRegularFileForWriting(path.c_str(), O_WRONLY | O_APPEND));
  if (previous >= 0)
    close(previous);
}

void SetNote(const char* text)
{
  HandlerState& state = State();
  state.noteLength = AppendBounded(state.note, sizeof(state.note), 0, text);
}

void AppendNote(const char* text)
{
  HandlerState& state = State();
  state.noteLength = AppendBounded(state.note, sizeof(state.note), state.noteLength, text);
}

void AppendDemangledNote(const char* mangledName)
{
  struct Appender
  {
    static void Sink(const char* text, std::size_t length, void* context)
    {
      HandlerState& state = *static_cast<HandlerState*>(context);
      while (length-- > 0 && state.noteLength + 1 < sizeof(state.note))
        state.note[state.noteLength++] = *text++;
      state.note[state.noteLength] = '\0';
    }
  };
  Demangle(mangledName, Appender::Sink, &State(), true);
}
}
