#pragma once
// A holder of the X clipboard that misbehaves, for tests of pastes: the
// tests' own program (tests/support/programs/ClipboardHolder.cpp) on a
// display, holding CLIPBOARD and handing its text over in increments of a
// byte every while without end (Trickle), or of large pieces as fast as
// they are asked for (Flood), or in one property (Whole); or that ends
// its increments before it has handed over what it announced (Cut), or
// answers with a property of any type and items (Answer: an image, a
// number, 16-bit items, Latin-1 text).
#include <string>
#include <sys/types.h>

namespace TestSupport
{
class ClipboardHolder
{
public:
  // One byte every `milliseconds`, without end.
  static std::string Trickle(unsigned milliseconds);
  // `bytes` in all, in pieces of `piece` bytes.
  static std::string Flood(unsigned long long bytes, unsigned long long piece);
  // `bytes` in one property.
  static std::string Whole(unsigned long long bytes);
  // In increments, `announced` bytes announced and the transfer ended
  // after a piece of `bytes`.
  static std::string Cut(unsigned long long announced, unsigned long long bytes);
  // In one property of the type (its name) and items of `format` bits,
  // made of the bytes (each item's in order from its highest).
  static std::string Answer(const std::string& type, int format, const std::string& bytes);

  // Starts the holder on the display (":N") with the arguments of one of
  // the above, its status kept in `statusFile`.
  ClipboardHolder(const std::string& display, const std::string& how,
                  const std::string& statusFile);
  // Kills the holder.
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;

  // Waits until the holder owns the clipboard; false when it ended first,
  // or did not get there within OutcomeDeadline().
  bool WaitUntilHolding() const;
  // Waits until `ended` transfers have ended (the requestor took the text
  // or went away); false when none did within OutcomeDeadline().
  bool WaitUntilEnded(unsigned long ended) const;
  // The requests for the text so far, and the bytes handed over for them.
  unsigned long Asked() const;
  unsigned long long Handed() const;

private:
  // The number after `word` in the status file (0 when it is not there).
  unsigned long long Count(const std::string& word) const;

  pid_t m_Process = -1;
  std::string m_Status;
};
}
