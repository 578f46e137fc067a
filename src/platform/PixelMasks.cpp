/*
 * Splits each colour mask into a shift and a largest value once, then scales channels between
 * 0..255 and 0..largest in both directions.
 */
#include "platform/PixelMasks.h"

namespace Platform
{
PixelMasks::PixelMasks(unsigned long red, unsigned long green, unsigned long blue)
  : m_Red(ChannelOf(red)), m_Green(ChannelOf(green)), m_Blue(ChannelOf(blue))
{
}

// Expects the mask's set bits to be adjacent: 0x7E0 gives shift 5 and largest 63. A mask of 0
// leaves both at 0, which the loop could not end on.
PixelMasks::Channel PixelMasks::ChannelOf(unsigned long mask)
{
  Channel channel;
  if (mask == 0)
    return channel;
  while ((mask & 1) == 0)
  {
    mask >>= 1;
    ++channel.shift;
  }
  channel.largest = mask;
  return channel;
}

// With largest 31, 128 becomes (3968 + 127) / 255 = 16, and FromChannel turns 16 back into 132.
unsigned long PixelMasks::ToChannel(unsigned value, const Channel& channel)
{
  // Rounded to the nearest of the channel's steps.
  return ((value * channel.largest + 127) / 255) << channel.shift;
}

unsigned PixelMasks::FromChannel(unsigned long pixel, const Channel& channel)
{
  if (channel.largest == 0)
    return 0;
  const unsigned long value = (pixel >> channel.shift) & channel.largest;
  return static_cast<unsigned>((value * 255 + channel.largest / 2) / channel.largest);
}

unsigned long PixelMasks::PixelOf(std::uint32_t rgb) const
{
  return ToChannel((rgb >> 16) & 0xFF, m_Red) | ToChannel((rgb >> 8) & 0xFF, m_Green) |
         ToChannel(rgb & 0xFF, m_Blue);
}

std::uint32_t PixelMasks::ColourOf(unsigned long pixel) const
{
  return FromChannel(pixel, m_Red) << 16 | FromChannel(pixel, m_Green) << 8 |
         FromChannel(pixel, m_Blue);
}
}
