// What a file rewritten through itself holds after its process ended is
// told apart from what someone else put there: only the new text's
// beginning over the old text, with the old text's remainder after it, is
// what the rewrite's cut leaves; anything else (a hand edit of the same
// length, another room's text, the old text grown) is not, and is never
// put back.
#include "core/CutShortRewrite.h"
#include "core/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <sys/syscall.h>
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
