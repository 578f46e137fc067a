// What a file rewritten through itself holds after its process ended is
// told apart from what someone else put there: only the new text's
// beginning over the old text, with the old text's remainder after it, is
// what the rewrite's cut leaves; anything else (a hand edit of the same
// length, another room's text, the old text grown) is not, and is never
// put back.
#include "core/CutShortRewrite.h"
#include "core/ProcessIdentity.h"
#include "support/Fork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Util::RewriteLeft;

TEST(CutShortRewrite, OnlyWhatTheCutOfTheRewriteLeavesIsCutShort)
{
  const std::string old = "{\n  Difficulty 4\n}\n// 4444444444444444\n";
  const std::string shorter = "{\n  Difficulty 6\n}\n";
  const std::string longer = old + "// 6666666666666666666666666\n";
  const std::string other = "{\n  Difficulty 7\n}\n// 77777777777777777777777777777777777\n";
  const struct
  {
    const char* what;
    std::string now;
    std::string written;
    RewriteLeft left;
  } cases[] = {
    {"the new text whole", shorter, shorter, RewriteLeft::NewText},
    {"the old text whole", old, shorter, RewriteLeft::OldText},
    {"a shorter text, before its cut", shorter + old.substr(shorter.size()), shorter,
     RewriteLeft::CutShort},
    {"the beginning of the new text", shorter.substr(0, 17) + old.substr(17), shorter,
     RewriteLeft::CutShort},
    {"nothing written but the first byte that differs", shorter.substr(0, 16) + old.substr(16),
     shorter, RewriteLeft::CutShort},
    {"a longer text, past the old text's end", longer.substr(0, old.size() + 7), longer,
     RewriteLeft::CutShort},
    {"another longer text written part of the way, the old text put back over it",
     old + other.substr(old.size(), 9), other, RewriteLeft::CutShort},
    {"a shorter text whole, the old text put back over part of it",
     old.substr(0, 5) + shorter.substr(5) + old.substr(shorter.size()), shorter,
     RewriteLeft::CutShort},
    {"a hand edit of the same length", "{\n  Difficulty 9\n}\n// 4444444444444444\n", shorter,
     RewriteLeft::SomethingElse},
    {"the new text with an edit behind its written part",
     shorter + old.substr(shorter.size(), 4) + "x" + old.substr(shorter.size() + 5), shorter,
     RewriteLeft::SomethingElse},
    {"another room's text", "{\n  Difficulty 1\n  Name \"Other\"\n}\n", shorter,
     RewriteLeft::SomethingElse},
    {"the old text grown", old + "// more\n", shorter, RewriteLeft::SomethingElse},
    {"the old text cut", old.substr(0, 10), shorter, RewriteLeft::SomethingElse},
    {"an empty file", "", shorter, RewriteLeft::SomethingElse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Util::WhatTheRewriteLeft(c.now, old, c.written), c.left) << c.what;
}

TEST(ProcessIdentity, NoOtherProcessNorThreadIsTakenForTheWriter)
{
  const Util::ProcessIdentity self = Util::ProcessIdentity::OfThisProcess();
  ASSERT_EQ(self.process, static_cast<long>(::getpid()));
  EXPECT_TRUE(self.IsRunning());
  Util::ProcessIdentity read;
  ASSERT_TRUE(Util::ProcessIdentity::FromText(self.Text(), read));
  EXPECT_TRUE(read.IsRunning());

  // The same id, started at another time (a process of the same id in
  // another process-id namespace, or before), or in another start of the
  // machine.
  Util::ProcessIdentity earlier = self;
  earlier.started -= 1;
  EXPECT_FALSE(earlier.IsRunning());
  Util::ProcessIdentity otherBoot = self;
  otherBoot.boot = "another-boot";
  EXPECT_FALSE(otherBoot.IsRunning());

  // A thread's id names no process, though a signal to it would be taken.
  std::promise<void> done;
  std::promise<long> id;
  std::thread running([&] {
    id.set_value(static_cast<long>(::syscall(SYS_gettid)));
    done.get_future().wait();
  });
  const long runningThread = id.get_future().get();
  EXPECT_EQ(Util::ProcessIdentity::Running(runningThread).process, 0);
  Util::ProcessIdentity asThread = self;
  asThread.process = runningThread;
  EXPECT_FALSE(asThread.IsRunning());
  done.set_value();
  running.join();

  EXPECT_FALSE(Util::ProcessIdentity::FromText("", read));
  EXPECT_FALSE(Util::ProcessIdentity::FromText("0 1 x", read));
}

namespace
{
// A process of a process-id namespace of its own, the first there (its id
// 1), that named itself (OfThisProcess) and waits until the object goes:
// with a /proc of its namespace (a container, "unshare --pid
// --mount-proc"), or with the machine's /proc ("unshare --pid").
class ProcessOfItsOwnNamespace
{
public:
  explicit ProcessOfItsOwnNamespace(bool itsOwnProc)
  {
    if (::pipe(m_Named) != 0 || ::pipe(m_End) != 0)
    {
      m_Refused = "no pipe";
      return;
    }
    m_Child = std::make_unique<TestSupport::ChildWork>([this, itsOwnProc]() -> std::string {
      ::close(m_Named[0]);
      ::close(m_End[1]);
      if (::unshare(CLONE_NEWPID | (itsOwnProc ? CLONE_NEWNS : 0)) != 0)
        return std::string("refused: ") + std::strerror(errno);
      const pid_t first = ::fork();
      if (first == 0)
      {
        if (itsOwnProc && (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                           ::mount("proc", "/proc", "proc", 0, nullptr) != 0))
          ::_exit(1);
        const std::string named = Util::ProcessIdentity::OfThisProcess().Text();
        (void)!::write(m_Named[1], named.data(), named.size());
        ::close(m_Named[1]);
        char end = 0;
        (void)!::read(m_End[0], &end, 1);
        ::_exit(0);
      }
      ::close(m_Named[1]);
      int status = 0;
      return first > 0 && ::waitpid(first, &status, 0) == first ? "ended" : "no first process";
    });
    ::close(m_Named[1]);
    ::close(m_End[0]);
    std::string named;
    char buffer[256];
    for (ssize_t got; (got = ::read(m_Named[0], buffer, sizeof buffer)) > 0;)
      named.append(buffer, static_cast<std::size_t>(got));
    ::close(m_Named[0]);
    if (!Util::ProcessIdentity::FromText(named, m_Identity))
      m_Refused = m_Child->Outcome();
  }
  ~ProcessOfItsOwnNamespace() { End(); }

  // Why there is no such process here (the kernel refused the namespace);
  // empty when it runs.
  const std::string& Refused() const { return m_Refused; }
  const Util::ProcessIdentity& Identity() const { return m_Identity; }
  // It ends; what its parent says of it.
  std::string End()
  {
    if (m_End[1] >= 0)
      ::close(m_End[1]);
    m_End[1] = -1;
    return m_Refused.empty() && m_Child ? m_Child->Outcome() : m_Refused;
  }

private:
  int m_Named[2] = {-1, -1};
  int m_End[2] = {-1, -1};
  std::unique_ptr<TestSupport::ChildWork> m_Child;
  Util::ProcessIdentity m_Identity;
  std::string m_Refused;
};
}

// A process in a process-id namespace of its own named itself by this
// process's /proc: with a /proc of its own namespace, by its id there alone
// (1), which another namespace gives to another process (the machine's
// first); with the machine's /proc, as the machine's first process itself.
// A copy of its note was acted on while it ran, or its note never.  Now it
// names its namespace too: it is found running from outside, and when it
// ended, nothing is told of it (the note's lock decides).
TEST(ProcessIdentity, AProcessOfAnotherNamespaceIsNamedInItsOwn)
{
  const Util::ProcessIdentity self = Util::ProcessIdentity::OfThisProcess();
  ASSERT_FALSE(self.space.empty());
  const struct
  {
    const char* what;
    bool itsOwnProc;
  } cases[] = {{"with a /proc of its namespace", true}, {"with the machine's /proc", false}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    ProcessOfItsOwnNamespace other(c.itsOwnProc);
    if (!other.Refused().empty())
    {
      std::cout << "Skipped " << c.what << ": " << other.Refused() << "\n";
      continue;
    }
    const Util::ProcessIdentity& named = other.Identity();
    EXPECT_EQ(named.process, 1);
    EXPECT_NE(named.space, self.space);
    EXPECT_EQ(named.boot, self.boot);
    EXPECT_EQ(named.Look(), Util::ProcessIdentity::Life::Runs);
    // The first process of this namespace is none of it.
    const Util::ProcessIdentity first = Util::ProcessIdentity::Running(1);
    EXPECT_FALSE(first.started == named.started && first.space == named.space);
    EXPECT_EQ(other.End(), "ended");
    EXPECT_EQ(named.Look(), Util::ProcessIdentity::Life::Unseen);
  }
}
