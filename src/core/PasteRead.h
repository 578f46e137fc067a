#pragma once
#include "core/FieldStandIns.h"

#include <cstddef>

// A paste into a text field while the clipboard is read for it on this
// thread: the most bytes of the clipboard's text the field takes
// (FieldStandIns::LongestPaste), so that the read stops once the text
// passes them, and why the read brought nothing, for the field to say.
// The GUI asks its clipboard for the text through a callback that takes
// neither: the field opens one around the GUI's edit, and the desktop's
// clipboard reads the innermost one living on the thread.  Scopes may
// nest: the innermost one counts.
namespace Util
{
class PasteRead
{
public:
  explicit PasteRead(std::size_t mostBytes);
  ~PasteRead();
  PasteRead(const PasteRead&) = delete;
  PasteRead& operator=(const PasteRead&) = delete;

  // The innermost scope living on the calling thread; null when none does.
  static PasteRead* OnThisThread();

  std::size_t MostBytes() const { return m_MostBytes; }
  // Why the read took nothing of the clipboard's text (Reason::None: it
  // took the text, or none was read).
  const PasteRefusal& Refusal() const { return m_Refusal; }
  void Refuse(const PasteRefusal& refusal) { m_Refusal = refusal; }

private:
  PasteRead* m_Outer;
  std::size_t m_MostBytes;
  PasteRefusal m_Refusal;
};
}
