#include "core/CutShortRewrite.h"

namespace Util
{
RewriteLeft WhatTheRewriteLeft(const std::string& now, const std::string& old,
                               const std::string& written)
{
  if (now == written)
    return RewriteLeft::NewText;
  if (now == old)
    return RewriteLeft::OldText;
  // Each write goes from the file's start: at each place the file holds a
  // byte of the new text or of the old one.  Its length is the old text's
  // until the cut to the new text's, or grows past the old text's end
  // while a longer text is written; a put-back cut short leaves the length
  // its write reached.
  const bool length = now.size() == old.size() || now.size() == written.size() ||
                      (now.size() > old.size() && now.size() < written.size());
  if (!length)
    return RewriteLeft::SomethingElse;
  for (std::size_t i = 0; i < now.size(); ++i)
    if (!(i < old.size() && now[i] == old[i]) && !(i < written.size() && now[i] == written[i]))
      return RewriteLeft::SomethingElse;
  return RewriteLeft::CutShort;
}
}
