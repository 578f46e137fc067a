#pragma once
#include <cstdint>

namespace Platform
{
// Where red, green and blue lie in a pixel of a true-colour display (its
// visual's masks: 0xF800, 0x7E0 and 0x1F at depth 16, 0xFF0000, 0xFF00 and
// 0xFF at depth 24), and the pixel of a colour there, so that a picture
// drawn with 8 bits a channel shows its colours at any depth.
class PixelMasks
{
public:
  PixelMasks(unsigned long red, unsigned long green, unsigned long blue);

  // The pixel nearest to the colour (0xRRGGBB).
  unsigned long PixelOf(std::uint32_t rgb) const;
  // The colour (0xRRGGBB) the pixel shows.
  std::uint32_t ColourOf(unsigned long pixel) const;

private:
  // A channel's place: its lowest bit and its largest value.
  struct Channel
  {
    unsigned shift = 0;
    unsigned long largest = 0;
  };
  static Channel ChannelOf(unsigned long mask);
  static unsigned long ToChannel(unsigned value, const Channel& channel);
  static unsigned FromChannel(unsigned long pixel, const Channel& channel);

  Channel m_Red;
  Channel m_Green;
  Channel m_Blue;
};
}
