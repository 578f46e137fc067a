/*
 * Runs rewrites of data files in child processes and ends, fails or holds them at a chosen system
 * call, leaving the files and notes of an interrupted save for a test to examine. The means is a
 * seccomp filter, which cannot be taken off again, so it is installed only by work that runs in a
 * child. A child's outcome comes back as a string: how it ended, or the text its work returned.
 * Further helpers edit the note that a rewrite leaves, or replace it with one in another layout.
 */
#include "support/KilledRewrite.h"

#include "core/FileChange.h"
#include "core/Files.h"
#include "core/JournalRecord.h"
#include "core/NoteFile.h"
#include "core/Replacement.h"
#include "core/TextFile.h"
#include "core/UnfinishedChanges.h"
#include "support/EngineHelpers.h"
#include "support/Fork.h"
#include "support/Guard.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TestSupport
{
namespace
{
namespace fs = std::filesystem;

// From now on the calling process (a child of one thread) is ended by
// SIGSYS at its next call of any of the system calls.  False when the
// filter could not be put in place.
bool EndAtSystemCall(std::initializer_list<unsigned> numbers)
{
  // The call's number is loaded once and stays in the accumulator for all comparisons. Each number
  // adds a pair: a match falls through to the kill, a mismatch skips it. Two numbers make 1 + 2 x
  // 2 + 1 = 6 instructions.
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const unsigned number : numbers)
  {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  // Without privileges, a process may install a filter only after it has set no-new-privileges, so
  // the order of the two calls matters.
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// From now on the calling process is ended by SIGSYS at its next cut of a
// file to `length` bytes (ftruncate): the cut of one rewrite, not of a
// put-back that comes before it.
bool EndAtTheCutTo(std::size_t length)
{
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  // Any other call skips three instructions, straight to the final allow, so its arguments are not
  // mistaken for a length.
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 0, 3));
  // The length is ftruncate's second argument. This loads four bytes, the low half of the 64-bit
  // value on a little-endian machine, so only the low 32 bits are compared.
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(length), 0, 1));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// From now on the calling process's cuts of a file to either length fail
// with an I/O error; any other length is cut as usual.
bool FailTheCuts(std::size_t length, std::size_t other)
{
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_ftruncate, 0, 4));
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
  // A match jumps over the second comparison to the error; a mismatch tries the other length, and
  // a mismatch there skips to the allow. With lengths 5 and 9, cuts to 5 or 9 fail and a cut to 7
  // goes through.
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(length), 1, 0));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(other), 0, 1));
  // The kernel returns the error without making the call, so the file keeps its length and the
  // process runs on.
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
}

namespace
{
// The work of RewriteKilled's child.
std::function<std::string()> RewriteEndedAt(const std::string& path, const std::string& text,
                                            RewriteKill kill)
{
  // Captured by value, because the work may run after the caller's strings are gone.
  return [path, text, kill]() -> std::string {
    // The backup comes before the filter, so that no system call made for it can trigger the kill.
    if (Util::BackupFile(path).empty())
      return "no backup";
    bool ending = false;
    switch (kill)
    {
    case RewriteKill::AtTheCut: ending = EndAtTheCutTo(text.size()); break;
    // The child ends at the cut here too; RewriteKilled then writes the partial text into the file
    // itself.
    case RewriteKill::MidWrite: ending = EndAtTheCutTo(text.size()); break;
    case RewriteKill::BeforeTheNoteGoes:
      // Removing a file can reach the kernel as either call, so both are caught.
      ending = EndAtSystemCall({SYS_unlink, SYS_unlinkat});
      break;
    }
    if (!ending)
      return "the child's end could not be arranged";
    const Util::Replacement written = Util::ReplaceDataFile(path, text, Util::Backup::None);
    return "not ended: " + (written ? std::string("written") : written.reason);
  };
}
}

std::string RewriteKilled(const std::string& path, const std::string& text, RewriteKill kill,
                          std::size_t limit)
{
  std::string old;
  // The old bytes must be read before the child runs, since the half-written file is put together
  // from them.
  if (kill == RewriteKill::MidWrite && !Util::ReadFileBytes(path, old))
    return "no old text";
  std::string ended = TestSupport::InChild(RewriteEndedAt(path, text, kill));
  // The file is touched only when the child really died at the cut; any other outcome is returned
  // with the file as the child left it.
  if (kill == RewriteKill::MidWrite && ended == EndedBy(kill))
  {
    // Through the file itself, as the write had left it.
    std::ofstream file(path, std::ios::binary | std::ios::in);
    // The stream was opened for reading as well, which keeps the old contents and the same inode.
    // With the old text "abcdef", the new text "UVWXYZ" and a limit of 2, the file ends up as
    // "UVcdef".
    file << text.substr(0, limit);
    if (limit < old.size())
      file << old.substr(limit);
    file.close();
    ::truncate(path.c_str(), static_cast<off_t>(std::max(limit, old.size())));
  }
  return ended;
}

std::string SaveKilledAtTheCut(const std::string& path, const std::string& text)
{
  return TestSupport::InChild([&]() -> std::string {
    // Only a cut to exactly this length ends the child, so the new text's length must differ from
    // that of any earlier cut which should go through.
    if (!EndAtTheCutTo(text.size()))
      return "the child's end could not be arranged";
    Util::FileChange change("the save of the room " + fs::path(path).stem().string());
    change.Write(path, text);
    const Util::FileChange::Result result = change.Apply();
    return "not ended: " + (result ? std::string("written") : result.reason);
  });
}

TestSupport::ChildWork StartRewriteKilledAtTheCut(const std::string& path, const std::string& text)
{
  return TestSupport::ChildWork(RewriteEndedAt(path, text, RewriteKill::AtTheCut));
}

namespace
{
// Whether the process sleeps now (in nanosleep or clock_nanosleep, as its
// system call tells) with the file open.
bool AsleepWithTheFileOpen(pid_t process, const fs::path& file)
{
  const std::string proc = "/proc/" + std::to_string(process);
  long call = -1;
  // The first field is the number of the system call the process is blocked in. For a running
  // process the file holds a word instead, so the read fails and the answer is false.
  if (!(std::ifstream(proc + "/syscall") >> call) ||
      (call != SYS_nanosleep && call != SYS_clock_nanosleep))
    return false;
  std::error_code error;
  // With the error code given, a process whose descriptors cannot be listed yields an empty range
  // rather than an exception.
  for (const auto& descriptor : fs::directory_iterator(proc + "/fd", error))
  {
    std::error_code unread;
    if (fs::read_symlink(descriptor.path(), unread) == file)
      return true;
  }
  return false;
}
}

bool WaitsForTheLockOf(pid_t process, const std::string& path)
{
  std::error_code error;
  // The links under /proc name the resolved absolute path, so the path is resolved the same way
  // before comparing.
  const fs::path file = fs::canonical(path, error);
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  while (!AsleepWithTheFileOpen(process, file))
  {
    // WNOHANG with no ended child returns 0 and leaves si_pid at 0, hence the zeroed structure.
    // WNOWAIT leaves the exit status for the child's owner to collect. A process that is not a
    // child of the caller makes the call fail, which gives false.
    siginfo_t ended{};
    if (error || std::chrono::steady_clock::now() > deadline ||
        ::waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid != 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string SaveFailsThenSucceeds(const std::string& path, const std::string& failing,
                                  const std::string& saved)
{
  return TestSupport::InChild([&]() -> std::string {
    std::string old;
    if (Util::BackupFile(path).empty() || !Util::ReadFileBytes(path, old))
      return "no backup";
    // The cut to the failing text's length and the one back to the old
    // text's fail.
    if (!FailTheCuts(failing.size(), old.size()))
      return "the failure could not be arranged";
    const auto save = [&path](const std::string& text) {
      Util::FileChange change("the save of the file " + path);
      change.Write(path, text, Util::Backup::None);
      return change.Apply().made;
    };
    const bool first = save(failing);
    // The filter is still in force, so the second text's length must differ from both the failing
    // and the old length for its cut to go through. Running both saves in one process shows what
    // the first failure leaves behind in it.
    const bool second = save(saved);
    return std::string(first ? "first written" : "first failed") +
           (second ? ", second written" : ", second failed");
  });
}

std::string SettleKilledAtItsCut(std::size_t length)
{
  return TestSupport::InChild([&]() -> std::string {
    // The length is that of the text being put back, not of the rewrite that was interrupted. If
    // no cut matches, the log of the settling comes back after "not ended: ".
    if (!EndAtTheCutTo(length))
      return "the child's end could not be arranged";
    return "not ended: " + CaptureLog([] { Util::SettleUnfinishedChanges(); });
  });
}

std::string SavedTwiceFailingLog(const std::string& path, const std::string& failing)
{
  return TestSupport::InChild([&]() -> std::string {
    std::string old;
    if (!Util::ReadFileBytes(path, old))
      return "no old text";
    // Failing the cut to the old length as well stops a put-back that cuts the file to that
    // length.
    if (!FailTheCuts(failing.size(), old.size()))
      return "the failure could not be arranged";
    return CaptureLog([&] { Util::ReplaceDataFile(path, failing, Util::Backup::Take); });
  });
}

void SetNoteLine(const std::string& note, const std::string& key, const std::string& value)
{
  std::string bytes = ReadFile(note);
  // The leading line break ties the key to the start of a line, so the note's first line is never
  // matched. The key is given with its colon, as in "Process:".
  const std::size_t line = bytes.find("\n" + key + " ");
  if (line == std::string::npos)
  {
    ADD_FAILURE() << "no line " << key << " in the note " << note;
    return;
  }
  // The line break stays in place. In "A\nOld: 5\nB" the break is at 1 and the next at 8, so 8 - 1
  // - 1 = 6 characters from position 2 are replaced. For a last line without a break, the
  // replacement runs to the end of the text.
  const std::size_t end = bytes.find('\n', line + 1);
  bytes.replace(line + 1, end - line - 1, key + " " + value);
  WriteFile(note, bytes);
}

namespace
{
// The note's one step written through its file, read from the note.
bool ThroughStepOf(const std::string& note, Util::JournalRecord& record)
{
  // The order matters: the record is filled by the read, and the count is checked before the first
  // step is looked at.
  if (!Util::ReadJournal(ReadFile(note), record) || record.steps.size() != 1 ||
      record.steps.front().kind != Util::JournalStep::Kind::Through)
  {
    ADD_FAILURE() << "the note " << note << " holds no change of one file written through itself";
    return false;
  }
  return true;
}
}

std::string AsEarlierVersionsNote(const std::string& note)
{
  Util::JournalRecord record;
  if (!ThroughStepOf(note, record))
    return note;
  const Util::JournalStep& step = record.steps.front();
  // The step was read into memory already, so the note can go first; the change is then described
  // by one note, not two.
  std::filesystem::remove(note);
  const std::string earlier =
    Util::NotesFolder() + "Rewrite-" + std::to_string(record.writer.process) + "-0.txt";
  // This form holds only the size and hash of the new text, and the bare process number rather
  // than the writer's full text.
  WriteFile(earlier, "A rewrite in place of the file below has not finished; should its process "
                     "end first, the next start puts the file back from the backup below.\nFile: " +
                       step.path + "\nBackup: " + Util::NewestBackup(step.path) + "\nWritten: " +
                       std::to_string(step.after.size()) + " " + Util::TextHash(step.after) +
                       "\nProcess: " + std::to_string(record.writer.process) + "\n");
  return earlier;
}

std::string AsRewriteNoteOfTheVersionBefore(const std::string& note, bool putBack,
                                            const std::string& backup)
{
  Util::JournalRecord record;
  if (!ThroughStepOf(note, record))
    return note;
  const Util::JournalStep& step = record.steps.front();
  std::filesystem::remove(note);
  // A put-back by process 4321 is named "Rewrite-4321-1.txt", a plain rewrite
  // "Rewrite-4321-0.txt".
  const std::string before = Util::NotesFolder() + "Rewrite-" +
                             std::to_string(record.writer.process) + "-" +
                             std::to_string(putBack ? 1 : 0) + ".txt";
  // A step without a recorded old text is written as an old text of 0 bytes.
  const std::string old = step.before.value_or(std::string());
  // The new text comes last and raw, after its byte count, because it may contain line breaks of
  // its own: "Text: 3" is followed by exactly three bytes.
  WriteFile(before, "A rewrite in place of the file below has not finished; should its process end "
                    "first, the next start puts the file back from the backup below, when the file "
                    "holds what the cut of this rewrite leaves.\nFile: " +
                      step.path + "\nInode: " + std::to_string(step.device) + " " +
                      std::to_string(step.inode) +
                      "\nBackup: " + (backup.empty() ? Util::NewestBackup(step.path) : backup) +
                      "\nOld: " + std::to_string(old.size()) + " " + Util::TextHash(old) +
                      "\nProcess: " + record.writer.Text() + "\nMade: " +
                      std::to_string(record.made) + "\n" + (putBack ? "Kind: put-back\n" : "") +
                      "Text: " + std::to_string(step.after.size()) + "\n" + step.after);
  return before;
}

std::vector<NoteForm> NoteFormsOnceUnread()
{
  return {
    {"its writer not named (no /proc), under the name it then had",
     [](const std::string& note) {
       // The line is changed before the rename, while the note is still found under the path
       // given.
       SetNoteLine(note, "Process:", "0 0 -");
       std::filesystem::rename(note, Util::NotesFolder() + "Change-0-0.txt");
     }},
    {"in the form of the version before, a rewrite's own note",
     [](const std::string& note) { AsRewriteNoteOfTheVersionBefore(note, false); }},
    {"in the earlier version's form", [](const std::string& note) { AsEarlierVersionsNote(note); }},
  };
}

std::string EndedBy(RewriteKill kill)
{
  // The kind makes no difference: the filters used for these kills all end the process by SIGSYS,
  // and this is that signal's description.
  return "ended by Bad system call";
}

namespace
{
// The child's end of the pipe that tells the test it is held.
int g_HeldSignal = -1;

// At the trapped system call: says so and waits for the end.
void HoldHere(int)
{
  // Only write and pause are used, which may be called in a signal handler. It never returns, so
  // the rewrite cannot go on past the trapped call.
  const char held = 'h';
  (void)!::write(g_HeldSignal, &held, 1);
  for (;;)
    ::pause();
}

// The calling process stops at its next call of the system call, in
// HoldHere, rather than making it.
bool HoldAtSystemCall(unsigned number)
{
  struct sigaction action
  {
  };
  action.sa_handler = HoldHere;
  // The handler must be in place before the filter, since an unhandled SIGSYS would end the
  // process instead of holding it.
  if (::sigaction(SIGSYS, &action, nullptr) != 0)
    return false;
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, number, 0, 1));
  // A trap raises SIGSYS in the process without making the call, so the file is still uncut while
  // the child is held.
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}
}

HeldRewrite::HeldRewrite(const std::string& path, const std::string& text)
{
  int ends[2];
  if (::pipe(ends) != 0)
  {
    m_State = "no pipe";
    return;
  }
  m_Child = ForkAlone();
  if (m_Child == 0)
  {
    ::close(ends[0]);
    // Set before the filter is armed, because the handler can reach the pipe only through this
    // global.
    g_HeldSignal = ends[1];
    // Held while the test waits for one outcome (another process's arrival
    // at the file's lock), twice as long as that may take; a child still
    // held then was forgotten by its test.
    ::alarm(2 * TestSupport::ChildSeconds());
    // When the rewrite returns or could not be arranged, the child leaves by _exit, which skips
    // the exit handlers and stream flushes inherited from the test process.
    if (!Util::BackupFile(path).empty() && HoldAtSystemCall(SYS_ftruncate))
      Util::ReplaceDataFile(path, text, Util::Backup::None);
    ::_exit(1);
  }
  ::close(ends[1]);
  if (m_Child < 0)
  {
    ::close(ends[0]);
    m_State = "no child";
    return;
  }
  char held = 0;
  ssize_t got = 0;
  // This blocks until the child reports or ends. The parent has closed its own write end, so a
  // child that ends without reporting gives end of file, a read of 0, instead of a wait without
  // end.
  do
    got = ::read(ends[0], &held, 1);
  while (got < 0 && errno == EINTR);
  ::close(ends[0]);
  m_State = got == 1 ? "held at the cut" : "ended before its cut";
}

HeldRewrite::~HeldRewrite()
{
  Kill();
}

void HeldRewrite::Kill()
{
  // Zero must not reach kill, where it would mean the caller's whole process group.
  if (m_Child <= 0)
    return;
  ::kill(m_Child, SIGKILL);
  int status = 0;
  // Waiting collects the child, so that on return it is gone and its descriptors are closed; a
  // wait broken off by a signal is repeated.
  while (::waitpid(m_Child, &status, 0) < 0 && errno == EINTR)
  {
  }
  // Makes a second call do nothing, such as the destructor's after an explicit Kill, so a reused
  // process number is never signalled.
  m_Child = -1;
}
}
