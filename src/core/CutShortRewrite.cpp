#include "core/CutShortRewrite.h"

#include <algorithm>

namespace Util
{
RewriteLeft WhatTheRewriteLeft(const std::string& now, const std::string& old,
                               const std::string& written)
{
  if (now == written)
    return RewriteLeft::NewText;
  if (now == old)
    return RewriteLeft::OldText;
  // The rewrite had written `k` bytes: the file is written[0, k) followed
  // by old[k, end), or written[0, k) alone once k reached the old text's
  // end.  The bytes from the start that agree with the new text bound k
  // from above; the bytes from the end that agree with the old text, when
  // the file has the old text's length, bound it from below.
  const std::size_t writtenAgrees = static_cast<std::size_t>(
    std::mismatch(now.begin(), now.begin() + std::min(now.size(), written.size()), written.begin())
      .first -
    now.begin());
  if (now.size() > old.size())
    return writtenAgrees == now.size() ? RewriteLeft::CutShort : RewriteLeft::SomethingElse;
  if (now.size() < old.size())
    return RewriteLeft::SomethingElse;
  const std::size_t oldAgrees = static_cast<std::size_t>(
    std::mismatch(now.rbegin(), now.rend(), old.rbegin()).first - now.rbegin());
  return now.size() - oldAgrees <= writtenAgrees ? RewriteLeft::CutShort
                                                 : RewriteLeft::SomethingElse;
}
}
