// The drive stage in front of each model.
#include "plugin/DriveStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

// Pins the output of applyDrive, where the drive, from 0 to 1, weighs a saturated copy against the
// clean sample. The first tests fix both ends and the middle of that mix for given models. The
// last one holds driveIsIdentity and applyDrive to the same answer at drive 0. Expected tanh
// values come from the lookup table handed to applyDrive, so the table's own error cancels out.
TEST(DriveStage, DriveZeroPassesTheSampleUnchanged)
{
  const FastMathLUT& lut = getLUT();
  for (int model = 0; model < 4; ++model)
    for (double x : {-3.0, -0.25, 0.0, 1e-9, 0.7, 20.0})
      EXPECT_EQ(applyDrive(lut, model, x, 0.0f), x) << model << " " << x;
}

TEST(DriveStage, FullDriveGivesEachModelsCurve)
{
  const FastMathLUT& lut = getLUT();
  for (double x : {-0.8, -0.05, 0.03, 0.4, 2.0})
  {
    EXPECT_DOUBLE_EQ(applyDrive(lut, 0, x, 1.0f), lut.tanhLookup(9.0 * x)) << x;
    EXPECT_DOUBLE_EQ(applyDrive(lut, 1, x, 1.0f), lut.tanhLookup(7.0 * x)) << x;
    EXPECT_DOUBLE_EQ(applyDrive(lut, 2, x, 1.0f), lut.tanhLookup(6.0 * x) + 0.1 * x) << x;
    EXPECT_DOUBLE_EQ(applyDrive(lut, 3, x, 1.0f), std::clamp(9.0 * x, -0.6, 0.6)) << x;
  }
}

TEST(DriveStage, HalfDriveMixesCleanAndSaturated)
{
  const FastMathLUT& lut = getLUT();
  const double x = 0.3;
  const double d = static_cast<double>(0.5f);
  EXPECT_DOUBLE_EQ(applyDrive(lut, 0, x, 0.5f), x * (1 - d) + lut.tanhLookup(x * (1 + 8 * d)) * d);
  // The saturated part sits at the 0.6 clip limit, so the result is 0.15 + 0.3 = 0.45.
  EXPECT_DOUBLE_EQ(applyDrive(lut, 3, x, 0.5f), x * (1 - d) + 0.6 * d);
}

// The engine skips the drive stage where driveIsIdentity says so: it must then return the very bits.
TEST(DriveStage, DriveZeroIsTheIdentityBitForBitWhereTheShortcutClaimsIt)
{
  const FastMathLUT& lut = getLUT();
  const double values[] = {0.0, -0.0, 5e-324, -5e-324, 1e-300, -2.2e-308, 0.3, -0.3, 15.99, -16.0, 1e300,
                           -1e300, DBL_MAX, -DBL_MAX, INFINITY, -INFINITY, NAN, -NAN};
  for (int model = 0; model < 4; ++model)
    for (double x : values)
    {
      const double y = applyDrive(lut, model, x, 0.0f);
      // Bits are compared because -0.0 == 0.0 would hide a lost sign. A refusal must coincide with
      // a NaN result, so the predicate cannot refuse more values than it has to.
      if (driveIsIdentity(model, x))
        EXPECT_TRUE(std::bit_cast<uint64_t>(y) == std::bit_cast<uint64_t>(x) || (std::isnan(x) && std::isnan(y)))
          << model << " " << x << " gives " << y;
      else
        EXPECT_TRUE(std::isnan(y)) << model << " " << x << ": the exception is needed";
    }
}
