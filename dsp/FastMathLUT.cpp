#include "dsp/FastMathLUT.h"

// Built in single precision with the library's tanhf/expf; runs once per process.
FastMathLUT::FastMathLUT(Segment0Rule rule) noexcept
{
  for (int i = 0; i < kPoints; ++i)
  {
    const float x = static_cast<float>(i) / 8191.0f * 16.0f;
    const float t = tanhf(x);
    mTanh[i] = t;
    mSech2[i] = 1.0f - t * t;
  }
  const float t16 = tanhf(16.0f);
  mTanh[kPoints] = mTanh[kPoints + 1] = t16;
  mSech2[kPoints] = mSech2[kPoints + 1] = 1.0f - t16 * t16;

  for (int i = 0; i < kPoints; ++i)
    mExp[i] = expf(static_cast<float>(i) / 8191.0f * 4.0f - 2.0f);

  // Catmull-Rom segments; segments 8190 and 8191 read the guard entries.
  for (int i = 0; i < kPoints; ++i)
  {
    const float ym1 = i > 0 ? mTanh[i - 1] : (rule == Segment0Rule::kOddExtension ? -mTanh[1] : 0.0f);
    const float y0 = mTanh[i];
    const float y1 = mTanh[i + 1];
    const float y2 = mTanh[i + 2];
    float* c = mTanhCubic + 4 * i;
    c[0] = y0;
    c[1] = 0.5f * (y1 - ym1);
    c[2] = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
    c[3] = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
  }
}
