// The engine's sample loop for processors with AVX2: this file alone is built with -mavx2. Its
// tables have a type of this file's own, so every template it instantiates (the loop, the models'
// steps, the table reads) is this file's own copy, with internal linkage: the linker cannot take
// one for the baseline build's copy of the same template. A test checks that the object defines
// no other code symbol than runModelAvx2.
#include "plugin/ModelRunAvx2.h"

namespace
{
// FastMathLUT's reads under this file's own type.
class Avx2Tables
{
public:
  explicit Avx2Tables(const FastMathLUT& tables) noexcept : mTables(tables) {}
  [[gnu::always_inline]] double tanhLookup(double x) const noexcept { return mTables.tanhLookup(x); }
  [[gnu::always_inline]] double sech2Lookup(double x) const noexcept { return mTables.sech2Lookup(x); }
  [[gnu::always_inline]] double expLookup(double x) const noexcept { return mTables.expLookup(x); }
  [[gnu::always_inline]] double tanhSech2Lookup(double x, double& sech2) const noexcept { return mTables.tanhSech2Lookup(x, sech2); }
  [[gnu::always_inline]] void tanhLookup4(const double* x, double* out) const noexcept { mTables.tanhLookup4(x, out); }
  [[gnu::always_inline]] void expLookup4(const double* x, double* out) const noexcept { mTables.expLookup4(x, out); }
  [[gnu::always_inline]] qvdsp::Lane2d tanhSech2Lookup2(const qvdsp::Lane2d& x, qvdsp::Lane2d& sech2) const noexcept
  {
    return mTables.tanhSech2Lookup2(x, sech2);
  }

private:
  const FastMathLUT& mTables;
};
} // namespace

void runModelAvx2(const ModelBank& bank, int model, int nChannels, const double* const* in, double* const* out,
                  int outBase, int begin, int end, const ChunkControls& c) noexcept
{
  modelrun::runModel(Avx2Tables(*c.lut), bank, model, nChannels, in, out, outBase, begin, end, c);
}
