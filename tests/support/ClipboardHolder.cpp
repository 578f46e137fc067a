/*
 * Runs a helper program as a child process and follows it through a status file. The static
 * functions build the instruction text, which the constructor splits into arguments for the child.
 * The waiting and counting methods poll the file, and the destructor ends the child. The text is
 * split at white space, so no single word of it may contain any.
 */
#include "support/ClipboardHolder.h"

#include "support/Guard.h"
#include "support/TestFiles.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace TestSupport
{
std::string ClipboardHolder::Trickle(unsigned milliseconds)
{
  return "trickle " + std::to_string(milliseconds);
}

std::string ClipboardHolder::Flood(unsigned long long bytes, unsigned long long piece)
{
  return "flood " + std::to_string(bytes) + " " + std::to_string(piece);
}

std::string ClipboardHolder::Whole(unsigned long long bytes)
{
  return "whole " + std::to_string(bytes);
}

std::string ClipboardHolder::Cut(unsigned long long announced, unsigned long long bytes)
{
  return "cut " + std::to_string(announced) + " " + std::to_string(bytes);
}

std::string ClipboardHolder::Answer(const std::string& type, int format, const std::string& bytes)
{
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes)
  {
    // Without the cast a byte above 127 could be negative where char is signed and index outside
    // the digits.
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  // Hex keeps spaces and zero bytes intact through the splitting and the argument list: "A" and a
  // newline become 410a.
  return "answer " + type + " " + std::to_string(format) + " " + hex;
}

ClipboardHolder::ClipboardHolder(const std::string& display, const std::string& how,
                                 const std::string& statusFile)
  : m_Status(statusFile)
{
  // A status left by an earlier holder says nothing of this one.
  std::remove(statusFile.c_str());
  std::vector<std::string> words{EMBERHOLLOW_CLIPBOARD_HOLDER, statusFile};
  std::istringstream split(how);
  for (std::string word; split >> word;)
    words.push_back(word);
  std::vector<char*> arguments;
  // These pointers refer into the strings of `words`, so `words` must not change until the child
  // is started. The same holds for `settings` below.
  for (std::string& word : words)
    arguments.push_back(word.data());
  arguments.push_back(nullptr);
  // The holder's display is the one given, whatever the test's own is.
  std::vector<std::string> settings;
  // Copies every variable except DISPLAY, so that the child sees just one entry of that name.
  for (char** at = environ; *at; ++at)
    if (std::string(*at).rfind("DISPLAY=", 0) != 0)
      settings.emplace_back(*at);
  settings.push_back("DISPLAY=" + display);
  std::vector<char*> environment;
  for (std::string& setting : settings)
    environment.push_back(setting.data());
  environment.push_back(nullptr);
  // A failed start is remembered as -1, which WaitUntilHolding and the destructor check for.
  if (::posix_spawn(&m_Process, arguments[0], nullptr, nullptr, arguments.data(),
                    environment.data()) != 0)
    m_Process = -1;
}

ClipboardHolder::~ClipboardHolder()
{
  // The check matters: kill with -1 would signal every process the test may signal. After the
  // kill, waitpid collects the child so that it does not stay behind as a zombie.
  if (m_Process <= 0)
    return;
  ::kill(m_Process, SIGKILL);
  ::waitpid(m_Process, nullptr, 0);
}

bool ClipboardHolder::WaitUntilHolding() const
{
  if (m_Process <= 0)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  // The newline is part of the match, so a half-written first line does not count.
  while (ReadFile(m_Status).rfind("holding\n", 0) != 0)
  {
    // With WNOHANG waitpid gives 0 while the child runs; anything else ends the wait early instead
    // of at the deadline.
    if (::waitpid(m_Process, nullptr, WNOHANG) != 0 || std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool ClipboardHolder::WaitUntilEnded(unsigned long ended) const
{
  const auto deadline = std::chrono::steady_clock::now() + OutcomeDeadline();
  // Waits for at least this many, so a count already reached returns at once.
  while (Count("ended") < ended)
  {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

unsigned long ClipboardHolder::Asked() const
{
  return static_cast<unsigned long>(Count("asked"));
}

unsigned long long ClipboardHolder::Handed() const
{
  return Count("handed");
}

unsigned long long ClipboardHolder::Count(const std::string& word) const
{
  std::istringstream lines(ReadFile(m_Status));
  // The space after the word keeps a longer word with the same beginning from matching. For
  // "handed 4096" the number starts at position 7. The first matching line decides, and a word not
  // reported yet counts as 0.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(word + " ", 0) == 0)
      return std::stoull(line.substr(word.size() + 1));
  return 0;
}
}
