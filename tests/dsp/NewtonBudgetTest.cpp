#include "ModelHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The process-wide tables, counting the reads.
struct CountingLUT
{
  const FastMathLUT& base = getLUT();
  mutable int tanhReads = 0;
  mutable int sech2Reads = 0;
  double tanhLookup(double x) const noexcept
  {
    ++tanhReads;
    return base.tanhLookup(x);
  }
  double sech2Lookup(double x) const noexcept
  {
    ++sech2Reads;
    return base.sech2Lookup(x);
  }
  double expLookup(double x) const noexcept { return base.expLookup(x); }
};

template <class F>
constexpr bool kLadder = std::is_same_v<F, MoogFilter> || std::is_same_v<F, ProphetFilter>;
// The state-variable models read slopes only in their evaluations, in each of them.
template <class F>
constexpr int kSech2PerEvaluation = std::is_same_v<F, WaspFilter> ? 4 : 2;
// A ladder's evaluation reads five tanh values; its last reads no slope. At Analog 50 a call also reads
// ten outside its evaluations: four tuning levels, the tap, four offsets and the output.
constexpr int kLadderTanhPerEvaluation = 5;
constexpr int kLadderTanhOutside = 10;

struct BudgetCase
{
  int poles;
  double res;
  double g;
  int budget; // evaluations per stage at most
};

// Square wave with large jumps, so that the iteration cannot settle within its budget.
double hardInput(int i) { return (i / 40) % 2 ? 1.5 : -1.5; }

// Evaluations per stage on each call.
template <class F>
std::vector<int> evaluationsPerCall(const BudgetCase& c, int calls, double (*input)(int))
{
  auto f = std::make_unique<F>();
  CountingLUT lut;
  const int stages = (std::is_same_v<F, SEMFilter> || std::is_same_v<F, WaspFilter>) && c.poles > 2 ? 2 : 1;
  std::vector<int> counts;
  for (int i = 0; i < calls; ++i)
  {
    lut.tanhReads = 0;
    lut.sech2Reads = 0;
    ModelHarness<F>::run(*f, lut, input(i), c.g, c.res, c.poles, 0.5, 0.0);
    if constexpr (kLadder<F>)
      counts.push_back((lut.tanhReads - kLadderTanhOutside) / kLadderTanhPerEvaluation);
    else
      counts.push_back(lut.sech2Reads / kSech2PerEvaluation<F> / stages);
  }
  return counts;
}
} // namespace

template <class F>
class NewtonBudget : public ::testing::Test
{
};
using AllModels = ::testing::Types<MoogFilter, ProphetFilter, SEMFilter, WaspFilter>;
TYPED_TEST_SUITE(NewtonBudget, AllModels);

// Budget: 2, plus one each for four poles, resonance above 0.75 (S-Filter: Q above 0.75,
// here r = 0.3 gives Q = 0.71 and r = 0.8 gives Q = 2.5) and g above 9/11.
TYPED_TEST(NewtonBudget, EvaluationsStayWithinTheBudgetAndUseItWhenFarFromTheAnswer)
{
  const BudgetCase cases[] = {{2, 0.3, 0.1, 2}, {2, 0.3, 0.8, 2}, {2, 0.3, 0.83, 3}, {4, 0.3, 0.1, 3},
                              {3, 0.3, 0.1, 3}, {2, 0.8, 0.1, 3}, {4, 0.8, 0.6, 4}, {4, 0.8, 2.0, 5}};
  for (const BudgetCase& c : cases)
  {
    const std::vector<int> counts = evaluationsPerCall<TypeParam>(c, 2000, hardInput);
    const std::string what = "poles " + std::to_string(c.poles) + " res " + std::to_string(c.res) +
                             " g " + std::to_string(c.g);
    EXPECT_EQ(*std::min_element(counts.begin(), counts.end()), 2) << what;
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), c.budget) << what;
  }
}

TYPED_TEST(NewtonBudget, SettledInputEndsAfterTheSecondEvaluation)
{
  const BudgetCase c{4, 0.8, 2.0, 5};
  const std::vector<int> counts = evaluationsPerCall<TypeParam>(c, 30000, [](int) { return 0.2; });
  for (size_t i = counts.size() - 100; i < counts.size(); ++i)
    ASSERT_EQ(counts[i], 2) << "call " << i;
}
