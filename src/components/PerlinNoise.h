#pragma once
#include <cstdint>

// One-dimensional value noise of four octaves (each of double frequency and
// half amplitude), cosine-interpolated between smoothed integer lattice
// values; the result stays within (-1.875, 1.875).
namespace PerlinNoise
{
// The lattice value at n, in (-1, 1].
float Noise(int32_t n);
float Smoothed(float v);
float Interpolated(float v);
float Sample(float x);
}
