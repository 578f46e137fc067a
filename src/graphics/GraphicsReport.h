#pragma once
#include "core/GameLog.h"

// A report site of the renderer with its own fixed function, file and line
// texts.  Like every report site it has one flag: once the user answers
// Ignore, the site stays silent for the rest of the run.
#define EH_GRAPHICS_REPORT(fatal, message, function, file, line)                                   \
  do                                                                                               \
  {                                                                                                \
    static char eh_graphics_flag_ = 1;                                                             \
    if (eh_graphics_flag_ == 1)                                                                    \
      GameLog::Get().ReportOnce(&eh_graphics_flag_, (message), (fatal), (function), (file),        \
                                (line));                                                           \
  } while (0)
