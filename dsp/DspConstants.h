#pragma once

// Sizes and constants shared by the oversampler, the filter models and the engine's chunk loop.
inline constexpr int kMaxChunkSize = 1024;   // host-rate frames per chunk, at most
inline constexpr int kMaxChannels = 2;       // channels processed, at most
inline constexpr int kOversampleFactor = 4;  // model rate / host rate

namespace qvdsp
{
inline constexpr double kPi = 3.14159265358979323846;
} // namespace qvdsp
