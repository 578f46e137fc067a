#pragma once

namespace Math
{
// A colour of four float channels in 0..1, opaque black by default.  Wherever
// a colour meets a person (script properties, data files, the 0-255
// constructor) 255 stands for 1.
class Color
{
public:
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;

  constexpr Color() = default;
  // Channels in 0..255, divided by 255 and not clamped (300 gives 1.17647).
  constexpr Color(unsigned r_, unsigned g_, unsigned b_, unsigned a_)
    : r(r_ / 255.0f), g(g_ / 255.0f), b(b_ / 255.0f), a(a_ / 255.0f)
  {
  }
  // Channels in 0..1, taken as they are.
  constexpr Color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  bool IsNAN() const;
  void BreakOnNAN() const;
  // Sets all four channels, alpha included, to 0.
  void Zero() { r = g = b = a = 0.0f; }
  // Writes "Color(r,g,b,a)" with each channel as "%f" to standard output;
  // scripts know it as "__print".
  void PrintToStdout() const;

  // The channels in 0..255 units, as scripts and the editor see them; neither
  // direction clamps or rounds.
  float GetR255() const { return r * 255.0f; }
  float GetG255() const { return g * 255.0f; }
  float GetB255() const { return b * 255.0f; }
  float GetA255() const { return a * 255.0f; }
  void SetR255(float value) { r = value / 255.0f; }
  void SetG255(float value) { g = value / 255.0f; }
  void SetB255(float value) { b = value / 255.0f; }
  void SetA255(float value) { a = value / 255.0f; }

  // Red within 0.0001, the other channels exactly.
  bool operator==(const Color& other) const;
  bool operator!=(const Color& other) const { return !(*this == other); }
  bool operator<(const Color& other) const;
  bool operator<=(const Color& other) const;

  // Channel-wise arithmetic, each result channel (alpha too) clamped to 0..1.
  Color operator+(const Color& other) const;
  Color operator-(const Color& other) const;
  Color operator*(float s) const;
  Color operator/(float s) const;
  Color& operator+=(const Color& other);

  const float* Data() const { return &r; }
  float* Data() { return &r; }
};

// Clamps to 0..1; NaN becomes 0.
inline float Saturate(float value)
{
  return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
}
}
