#pragma once

// Translation between the platform's key identities (SDL scancodes, key codes
// and modifier bits, passed as plain integers so that this header needs no SDL
// include) and Windows virtual-key codes.  Used by the message queue and by
// the input injector; not meant for code outside the platform layer.
namespace Platform
{
namespace Keys
{
// The virtual-key code (1-255) of a key event, 0 when the key has none.
// Letters follow the keyboard layout (the key code), every other key its
// position (the scancode), as Windows reports them.  Modifier keys give the
// generic codes (VK_SHIFT, VK_CONTROL, VK_MENU); the keypad gives VK_NUMPAD0..9
// and VK_DECIMAL with Num Lock on and the navigation codes with it off.
int VirtualKeyFromPlatform(int scancode, int keycode, unsigned modifiers);

// True for the keys whose messages carry the extended-key flag (right Alt and
// Ctrl, the navigation block, arrows, keypad Enter and divide, ...).
bool IsExtendedKey(int scancode);

// The scancode that produces a virtual-key code on a US layout, 0 when none.
// Accepts the left/right variants (VK_LSHIFT ...) as well as the generic codes.
int ScancodeFromVirtualKey(int virtualKey);
}
}
