#pragma once
#include <string>

// What a file rewritten through itself holds after its process ended
// somewhere in the rewrite: the rewrite writes its new text from the
// file's start over the old text and then cuts the file to the new text's
// length, so that until the cut the file holds the new text (or its
// beginning) with the old text's remainder after it.  A rewrite whose
// write fails puts the old text back the same way, and that put-back may be
// cut short in turn: the file then holds at each place a byte of one text
// or the other, at the length of one of them or of the longer.  Only such
// a file was left by that rewrite; any other text was put there by someone
// else.
namespace Util
{
enum class RewriteLeft
{
  // The new text whole: the rewrite finished.
  NewText,
  // The old text whole: the rewrite had not begun.
  OldText,
  // The new text's beginning over the old text, the old text's remainder
  // after it (or the old text's beginning over that again): the rewrite was
  // cut short.
  CutShort,
  // Anything else: the file was changed since (a hand edit, a checkout,
  // another save).
  SomethingElse,
};

// What `now` is to the rewrite of `old` by `written`.
RewriteLeft WhatTheRewriteLeft(const std::string& now, const std::string& old,
                               const std::string& written);
}
