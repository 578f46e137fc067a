/*
 * Takes one replacement through a fixed order: the hooks are told, the target is looked at, a
 * backup of the old text is taken if asked for, and only then is the text written. A refusal, a
 * failed backup of the old text or a failed write leaves through one lambda that fills in the
 * result. The second call to the hooks sits in a destructor, so it follows every way out.
 */
#include "core/Replacement.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/HookInstallation.h"
#include "core/TextFile.h"
#include "core/WriteTarget.h"

namespace Util
{
namespace
{
// The installed hooks, from before the replacement to after it.
class ReplacingWithin
{
public:
  // The hooks are looked up once and kept, so both calls reach the same object even if others are
  // installed in between.
  explicit ReplacingWithin(const std::string& path)
    : m_Hooks(HookInstallation<ReplacementHooks>::Latest()), m_Path(path)
  {
    if (m_Hooks)
      m_Hooks->BeforeReplacing(m_Path);
  }
  ~ReplacingWithin()
  {
    if (m_Hooks)
      m_Hooks->AfterReplacing(m_Path);
  }
  ReplacingWithin(const ReplacingWithin&) = delete;
  ReplacingWithin& operator=(const ReplacingWithin&) = delete;

private:
  ReplacementHooks* m_Hooks;
  const std::string& m_Path;
};
}

Replacement ReplaceDataFile(const std::string& path, const std::string& text, Backup backup,
                            Reports reports)
{
  const ReplacingWithin within(path);
  Replacement result;
  using Outcome = Replacement::Outcome;
  const auto leftAsItWas = [&](Outcome outcome, const std::error_code& error, std::string reason) {
    result.outcome = outcome;
    result.error = error;
    result.reason = std::move(reason);
    if (reports == Reports::Logged)
      EH_ERROR(result.reason);
    return result;
  };
  const WriteTarget target = WriteTarget::Of(path);
  if (target.refusal)
    return leftAsItWas(Outcome::Refused, target.refusal, target.RefusalText());
  // A file that does not exist yet has nothing to copy, so it is written with an empty backup
  // path.
  if (backup == Backup::Take && target.exists)
  {
    std::error_code error;
    result.backup = BackupFile(target.path, &error);
    if (result.backup.empty())
      return leftAsItWas(Outcome::NotBackedUp, error, CannotBackUp(target.path, error));
  }
  AtomicFileWriter writer(target);
  writer.UseBackup(result.backup);
  if (writer.IsOpen())
  {
    writer.Stream() << text;
    writer.Commit();
  }
  // Asked outside the block above, so that a writer that did not open is reported like a failed
  // commit.
  if (writer.Error())
    return leftAsItWas(Outcome::NotWritten, writer.Error(),
                       CannotWrite(target.path, writer.Error()));
  if (backup == Backup::AsWritten)
  {
    // The text is written whatever becomes of its copy; a copy that could
    // not be kept is said, and the change stands.
    std::error_code error;
    result.backup = BackupFile(target.path, &error);
    if (result.backup.empty())
      EH_WARNING("The file " + target.path + " is written, but its copy could not be kept in " +
                 GetAppDataDirectory() + "Backup/: " + error.message());
  }
  return result;
}
}
