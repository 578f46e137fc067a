/*
 * Maps SDL keys to Windows virtual-key codes and back, from two constant tables and a few rules in
 * code. VirtualKeyFromPlatform tries letters first, then the keypad table, which depends on Num
 * Lock, then the position table; ScancodeFromVirtualKey goes the other way in a similar order. The
 * two are not exact inverses, because several scancodes can share one virtual key and the way back
 * picks one of them. IsExtendedKey keeps a distinction that the virtual key loses. No state is
 * held between calls.
 */
#include "platform/WindowKeys.h"

#include "platform/WindowMessages.h"

#include <SDL.h>

namespace Platform
{
namespace Keys
{
namespace
{
// One row of kPositionKeys, which is read in both directions. Where a virtual key occurs twice,
// the order of the rows decides the way back: the main Enter key stands before the keypad's, so
// VK_RETURN yields SDL_SCANCODE_RETURN, and the left Shift, Ctrl and Alt stand before the right
// ones.
struct KeyPair
{
  SDL_Scancode scancode;
  int virtualKey;
};

// Keys identified by their position.  Letters and the keypad digits are
// handled in code; the first entry for a virtual key is the one injection uses.
constexpr KeyPair kPositionKeys[] = {
  // clang-format off
  { SDL_SCANCODE_1, '1' }, { SDL_SCANCODE_2, '2' }, { SDL_SCANCODE_3, '3' },
  { SDL_SCANCODE_4, '4' }, { SDL_SCANCODE_5, '5' }, { SDL_SCANCODE_6, '6' },
  { SDL_SCANCODE_7, '7' }, { SDL_SCANCODE_8, '8' }, { SDL_SCANCODE_9, '9' },
  { SDL_SCANCODE_0, '0' },
  { SDL_SCANCODE_RETURN, VK_RETURN }, { SDL_SCANCODE_ESCAPE, VK_ESCAPE },
  { SDL_SCANCODE_BACKSPACE, VK_BACK }, { SDL_SCANCODE_TAB, VK_TAB },
  { SDL_SCANCODE_SPACE, VK_SPACE },
  { SDL_SCANCODE_MINUS, VK_OEM_MINUS }, { SDL_SCANCODE_EQUALS, VK_OEM_PLUS },
  { SDL_SCANCODE_LEFTBRACKET, VK_OEM_4 }, { SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6 },
  { SDL_SCANCODE_BACKSLASH, VK_OEM_5 }, { SDL_SCANCODE_NONUSHASH, VK_OEM_5 },
  { SDL_SCANCODE_SEMICOLON, VK_OEM_1 }, { SDL_SCANCODE_APOSTROPHE, VK_OEM_7 },
  { SDL_SCANCODE_GRAVE, VK_OEM_3 }, { SDL_SCANCODE_COMMA, VK_OEM_COMMA },
  { SDL_SCANCODE_PERIOD, VK_OEM_PERIOD }, { SDL_SCANCODE_SLASH, VK_OEM_2 },
  { SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102 },
  { SDL_SCANCODE_CAPSLOCK, VK_CAPITAL },
  { SDL_SCANCODE_F1, VK_F1 + 0 }, { SDL_SCANCODE_F2, VK_F1 + 1 }, { SDL_SCANCODE_F3, VK_F1 + 2 },
  { SDL_SCANCODE_F4, VK_F1 + 3 }, { SDL_SCANCODE_F5, VK_F1 + 4 }, { SDL_SCANCODE_F6, VK_F1 + 5 },
  { SDL_SCANCODE_F7, VK_F1 + 6 }, { SDL_SCANCODE_F8, VK_F1 + 7 }, { SDL_SCANCODE_F9, VK_F1 + 8 },
  { SDL_SCANCODE_F10, VK_F1 + 9 }, { SDL_SCANCODE_F11, VK_F1 + 10 }, { SDL_SCANCODE_F12, VK_F1 + 11 },
  { SDL_SCANCODE_F13, VK_F1 + 12 }, { SDL_SCANCODE_F14, VK_F1 + 13 }, { SDL_SCANCODE_F15, VK_F1 + 14 },
  { SDL_SCANCODE_F16, VK_F1 + 15 }, { SDL_SCANCODE_F17, VK_F1 + 16 }, { SDL_SCANCODE_F18, VK_F1 + 17 },
  { SDL_SCANCODE_F19, VK_F1 + 18 }, { SDL_SCANCODE_F20, VK_F1 + 19 }, { SDL_SCANCODE_F21, VK_F1 + 20 },
  { SDL_SCANCODE_F22, VK_F1 + 21 }, { SDL_SCANCODE_F23, VK_F1 + 22 }, { SDL_SCANCODE_F24, VK_F1 + 23 },
  { SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT }, { SDL_SCANCODE_SCROLLLOCK, VK_SCROLL },
  { SDL_SCANCODE_PAUSE, VK_PAUSE }, { SDL_SCANCODE_INSERT, VK_INSERT },
  { SDL_SCANCODE_HOME, VK_HOME }, { SDL_SCANCODE_PAGEUP, VK_PRIOR },
  { SDL_SCANCODE_DELETE, VK_DELETE }, { SDL_SCANCODE_END, VK_END },
  { SDL_SCANCODE_PAGEDOWN, VK_NEXT }, { SDL_SCANCODE_RIGHT, VK_RIGHT },
  { SDL_SCANCODE_LEFT, VK_LEFT }, { SDL_SCANCODE_DOWN, VK_DOWN }, { SDL_SCANCODE_UP, VK_UP },
  { SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK },
  { SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE }, { SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY },
  { SDL_SCANCODE_KP_MINUS, VK_SUBTRACT }, { SDL_SCANCODE_KP_PLUS, VK_ADD },
  { SDL_SCANCODE_KP_ENTER, VK_RETURN }, { SDL_SCANCODE_KP_COMMA, VK_SEPARATOR },
  { SDL_SCANCODE_KP_EQUALS, VK_OEM_PLUS }, { SDL_SCANCODE_KP_CLEAR, VK_CLEAR },
  { SDL_SCANCODE_APPLICATION, VK_APPS }, { SDL_SCANCODE_MENU, VK_APPS },
  { SDL_SCANCODE_HELP, VK_HELP }, { SDL_SCANCODE_SELECT, VK_SELECT },
  { SDL_SCANCODE_EXECUTE, VK_EXECUTE }, { SDL_SCANCODE_CANCEL, VK_CANCEL },
  { SDL_SCANCODE_CLEAR, VK_CLEAR }, { SDL_SCANCODE_SLEEP, VK_SLEEP },
  { SDL_SCANCODE_LSHIFT, VK_SHIFT }, { SDL_SCANCODE_RSHIFT, VK_SHIFT },
  { SDL_SCANCODE_LCTRL, VK_CONTROL }, { SDL_SCANCODE_RCTRL, VK_CONTROL },
  { SDL_SCANCODE_LALT, VK_MENU }, { SDL_SCANCODE_RALT, VK_MENU },
  { SDL_SCANCODE_LGUI, VK_LWIN }, { SDL_SCANCODE_RGUI, VK_RWIN },
  { SDL_SCANCODE_MUTE, VK_VOLUME_MUTE }, { SDL_SCANCODE_VOLUMEDOWN, VK_VOLUME_DOWN },
  { SDL_SCANCODE_VOLUMEUP, VK_VOLUME_UP }, { SDL_SCANCODE_AUDIOMUTE, VK_VOLUME_MUTE },
  { SDL_SCANCODE_AUDIONEXT, VK_MEDIA_NEXT_TRACK }, { SDL_SCANCODE_AUDIOPREV, VK_MEDIA_PREV_TRACK },
  { SDL_SCANCODE_AUDIOSTOP, VK_MEDIA_STOP }, { SDL_SCANCODE_AUDIOPLAY, VK_MEDIA_PLAY_PAUSE },
  { SDL_SCANCODE_MAIL, VK_LAUNCH_MAIL }, { SDL_SCANCODE_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT },
  { SDL_SCANCODE_CALCULATOR, VK_LAUNCH_APP2 }, { SDL_SCANCODE_COMPUTER, VK_LAUNCH_APP1 },
  { SDL_SCANCODE_AC_SEARCH, VK_BROWSER_SEARCH }, { SDL_SCANCODE_AC_HOME, VK_BROWSER_HOME },
  { SDL_SCANCODE_AC_BACK, VK_BROWSER_BACK }, { SDL_SCANCODE_AC_FORWARD, VK_BROWSER_FORWARD },
  { SDL_SCANCODE_AC_STOP, VK_BROWSER_STOP }, { SDL_SCANCODE_AC_REFRESH, VK_BROWSER_REFRESH },
  { SDL_SCANCODE_AC_BOOKMARKS, VK_BROWSER_FAVORITES },
  // clang-format on
};

// Keypad keys: the code with Num Lock on and the one with it off.
struct KeypadKey
{
  SDL_Scancode scancode;
  int withNumLock;
  int withoutNumLock;
};
// The digits must stay first and in order from 0 to 9, as ScancodeFromVirtualKey uses the digit as
// an index; the decimal key comes after them.
constexpr KeypadKey kKeypadKeys[] = {
  { SDL_SCANCODE_KP_0, VK_NUMPAD0 + 0, VK_INSERT }, { SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END },
  { SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN },   { SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT },
  { SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT },   { SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, VK_CLEAR },
  { SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT },  { SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME },
  { SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP },     { SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR },
  { SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, VK_DELETE },
};
}

// Returns the first match in the order letter, keypad, position. The key code is tested before the
// scancode, so on a French layout the key in the US Q position, which types an A, gives 'A' and
// not 'Q'.
int VirtualKeyFromPlatform(int scancode, int keycode, unsigned modifiers)
{
  // Letters follow the layout, as the layout decides which letter a key types.
  if (keycode >= SDLK_a && keycode <= SDLK_z)
    return 'A' + (keycode - SDLK_a);
  // Reached when the key code is no Latin letter, as on a Cyrillic layout; the US position then
  // supplies the letter, so shortcuts such as Ctrl+C still have a code.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return 'A' + (scancode - SDL_SCANCODE_A);

  // The Num Lock bit passed in picks the column: keypad 7 gives VK_NUMPAD0 + 7 with it and VK_HOME
  // without.
  for (const KeypadKey& key : kKeypadKeys)
    if (key.scancode == scancode)
      return (modifiers & KMOD_NUM) ? key.withNumLock : key.withoutNumLock;

  for (const KeyPair& pair : kPositionKeys)
    if (pair.scancode == scancode)
      return pair.virtualKey;
  return 0;
}

// Takes the scancode because the virtual key no longer tells such keys apart: with Num Lock off,
// keypad 7 and Home both give VK_HOME, and of the two the flag is set for Home alone. It likewise
// separates keypad Enter from the main one and right Ctrl from left. Scancodes outside the list
// give false.
bool IsExtendedKey(int scancode)
{
  switch (scancode)
  {
  case SDL_SCANCODE_RALT:
  case SDL_SCANCODE_RCTRL:
  case SDL_SCANCODE_INSERT:
  case SDL_SCANCODE_DELETE:
  case SDL_SCANCODE_HOME:
  case SDL_SCANCODE_END:
  case SDL_SCANCODE_PAGEUP:
  case SDL_SCANCODE_PAGEDOWN:
  case SDL_SCANCODE_LEFT:
  case SDL_SCANCODE_RIGHT:
  case SDL_SCANCODE_UP:
  case SDL_SCANCODE_DOWN:
  case SDL_SCANCODE_NUMLOCKCLEAR:
  case SDL_SCANCODE_PRINTSCREEN:
  case SDL_SCANCODE_KP_DIVIDE:
  case SDL_SCANCODE_KP_ENTER:
  case SDL_SCANCODE_LGUI:
  case SDL_SCANCODE_RGUI:
  case SDL_SCANCODE_APPLICATION:
    return true;
  default:
    return false;
  }
}

// Letters map to their US position whatever the current layout. Navigation codes lead to the
// separate navigation keys, because the keypad's column for Num Lock off is not searched: VK_HOME
// gives SDL_SCANCODE_HOME, not keypad 7.
int ScancodeFromVirtualKey(int virtualKey)
{
  if (virtualKey >= 'A' && virtualKey <= 'Z')
    return SDL_SCANCODE_A + (virtualKey - 'A');
  // For VK_NUMPAD0 + 7 the index is 7, the row of keypad 7.
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
    return kKeypadKeys[virtualKey - VK_NUMPAD0].scancode;
  // These codes have no row in kPositionKeys, which holds the generic modifier codes; without the
  // cases they would end as 0.
  switch (virtualKey)
  {
  case VK_DECIMAL: return SDL_SCANCODE_KP_PERIOD;
  case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
  case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
  case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
  case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
  case VK_LMENU: return SDL_SCANCODE_LALT;
  case VK_RMENU: return SDL_SCANCODE_RALT;
  default: break;
  }
  for (const KeyPair& pair : kPositionKeys)
    if (pair.virtualKey == virtualKey)
      return pair.scancode;
  return 0;
}
}
}
