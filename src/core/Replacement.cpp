#include "core/Replacement.h"

#include "core/FileProtection.h"
#include "core/Files.h"
#include "core/GameLog.h"
#include "core/TextFile.h"
#include "core/UnfinishedRewrites.h"
#include "core/WriteTarget.h"

namespace Util
{
Replacement ReplaceDataFile(const std::string& path, const std::string& text, Backup backup,
                            Reports reports)
{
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
  // A note of an unfinished rewrite of this file, left by a process that
  // ended (this game's or another's), is settled before the file changes,
  // so that it never undoes this save later.
  SettleRewritesOf(path);
  const WriteTarget target = WriteTarget::Of(path);
  if (target.refusal)
    return leftAsItWas(Outcome::Refused, target.refusal, target.RefusalText());
  if (backup == Backup::Take && target.exists)
  {
    std::error_code error;
    result.backup = BackupFile(target.path, &error);
    if (result.backup.empty())
      return leftAsItWas(Outcome::NotBackedUp, error, CannotBackUp(target.path, error));
  }
  AtomicFileWriter writer(target);
  if (writer.IsOpen())
  {
    writer.Stream() << text;
    writer.Commit();
  }
  if (writer.Error())
    return leftAsItWas(Outcome::NotWritten, writer.Error(),
                       CannotWrite(target.path, writer.Error()));
  return result;
}
}
