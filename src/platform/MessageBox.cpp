#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace Platform
{
bool MessageBox::DisplayPresent()
{
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

MessageBox::Answer MessageBox::ConfiguredAnswer()
{
  return Core::ConfiguredReportAnswer();
}

MessageBox::Answer MessageBox::AbortRetryIgnore(const std::string& caption, const std::string& text,
                                                Answer fallback)
{
  const Answer configured = ConfiguredAnswer();
  if (configured != Answer::Other)
    return configured;
  if (!DisplayPresent())
    return fallback;

  const SDL_MessageBoxButtonData buttons[] = {
    {0, 0, "Abort"},
    {0, 1, "Retry"},
    {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 2,
     "Ignore"},
  };
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_ERROR;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = 3;
  data.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0)
    return fallback;
  switch (pressed)
  {
  case 0: return Answer::Abort;
  case 1: return Answer::Retry;
  case 2: return Answer::Ignore;
  default: return Answer::Other;
  }
}

void MessageBox::Show(const std::string& caption, const std::string& text)
{
  if (ConfiguredAnswer() != Answer::Other || !DisplayPresent())
    return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), nullptr);
}
}
