#pragma once
#include "core/GameLog.h"

// A report site whose function, file and line are fixed texts rather than
// this source's own, so that the reports of the room code read the same
// whatever the sources look like.  Like every report site it stays silent
// for the rest of the run once the user answers Ignore.
#define EH_ROOM_REPORT(fatal, message, function, file, line)                                       \
  do                                                                                               \
  {                                                                                                \
    static char eh_room_report_flag_ = 1;                                                          \
    if (eh_room_report_flag_ == 1)                                                                 \
      GameLog::Get().ReportOnce(&eh_room_report_flag_, (message), (fatal), (function), (file),     \
                                (line));                                                           \
  } while (0)
