#pragma once
#include <string>
#include <system_error>

// A file of several names is rewritten through itself (RewriteInPlace):
// its new text replaces the old where it stands, so a process killed
// between the first write and the cut to the new length leaves the file
// part new, part old, which no reader takes whole.  Before such a rewrite a
// note in the player's folder ("<app data>/Rewrites/") names the file, the
// backup that holds its old text and the new text's size and hash; it goes
// once the file holds the new text whole and synced.  A note that a process
// which has ended left behind names a rewrite that did not finish, which
// the next start puts right before any data file is read.
namespace Util
{
class RewriteNote
{
public:
  // Writes the note (whole, through a temporary file, synced) for the
  // rewrite of `file` with `text`, whose old text `backup` holds.
  RewriteNote(const std::string& file, const std::string& backup, const std::string& text);
  RewriteNote(const RewriteNote&) = delete;
  RewriteNote& operator=(const RewriteNote&) = delete;

  // Empty, or why the note could not be written: then the file is not
  // rewritten.
  const std::error_code& Error() const { return m_Error; }
  // The file holds the new text whole and synced (or its old text again):
  // the note goes.  A note that is not finished stays, for the next start.
  void Finish();

private:
  std::string m_Path;
  std::error_code m_Error;
};

// At the start: every note of a rewrite whose process has ended.  A file
// that holds the new text whole, or still its old text, only loses its
// note.  Any other file was cut short: what it holds is kept aside beside
// the note ("<note>.unfinished"), the backup's text is written back through
// the file itself (every name of it leads to the old text again), and one
// WARNING names the file, the backup and the kept text.  A file that
// cannot be read or put back is an ERROR saying so, and its note stays for
// the next start; a backup that cannot be read is an ERROR, and the note
// goes.  Notes of running processes are left alone.
void PutBackUnfinishedRewrites();
}
