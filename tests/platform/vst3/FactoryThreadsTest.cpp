// The exported factory function of the loaded bundle called from many threads at once, while other
// threads release the last reference: one factory at a time, never one brought back from its end.
#include "host/Module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstring>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace {

using GetFactoryFunc = IPluginFactory*(PLUGIN_API*)();

constexpr int kThreads = 8;

// The factory lists the one class with the record it had at load.
bool ListsTheClass(IPluginFactory* f, const PClassInfo2& expected)
{
  void* obj = nullptr;
  if (!f || f->countClasses() != 1 || f->queryInterface(IPluginFactory2::iid, &obj) != kResultOk)
    return false;
  auto* f2 = static_cast<IPluginFactory2*>(obj);
  PClassInfo2 info{};
  const bool same = f2->getClassInfo2(0, &info) == kResultOk && std::memcmp(&info, &expected, sizeof info) == 0;
  f2->release();
  return same;
}

class FactoryThreads : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(mModule.ok()) << mModule.error();
    mRecord = mModule.classInfo2(0);
    mGet = reinterpret_cast<GetFactoryFunc>(mModule.symbol("GetPluginFactory"));
    ASSERT_NE(mGet, nullptr);
    ASSERT_EQ(mModule.releaseFactory(), 0u); // from here on only the threads hold the factory
  }
  void TearDown() override
  {
    // Every reference went back: the next call builds a fresh factory with one reference.
    ASSERT_TRUE(mModule.reacquireFactory());
    EXPECT_EQ(mModule.factory()->addRef(), 2u);
    mModule.factory()->release();
  }

  qvhost::Module mModule;
  PClassInfo2 mRecord{};
  GetFactoryFunc mGet = nullptr;
};

} // namespace

TEST_F(FactoryThreads, ThreadsAskingAtOnceShareOneFactoryAndTheNextRoundGetsANewOne)
{
  constexpr int kRounds = 100;
  std::vector<IPluginFactory*> got(static_cast<size_t>(kThreads * kRounds), nullptr);
  std::atomic<int> wrongRecords{0};
  std::barrier sync(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        sync.arrive_and_wait(); // every thread asks while none holds the factory
        IPluginFactory* f = mGet();
        got[static_cast<size_t>(r * kThreads + t)] = f;
        if (!ListsTheClass(f, mRecord)) ++wrongRecords;
        sync.arrive_and_wait(); // all hold it at once, then all let go
        if (f) f->release();
      }
    });
  for (auto& t : threads) t.join();
  int splitRounds = 0;
  for (int r = 0; r < kRounds; ++r)
    for (int t = 1; t < kThreads; ++t)
      if (got[static_cast<size_t>(r * kThreads + t)] != got[static_cast<size_t>(r * kThreads)]) {
        ++splitRounds;
        break;
      }
  EXPECT_EQ(splitRounds, 0) << "threads asking at the same time got different factories";
  EXPECT_EQ(wrongRecords.load(), 0);
}

TEST_F(FactoryThreads, AskingWhileAnotherThreadReleasesTheLastReferenceNeverRevivesTheOldFactory)
{
  constexpr int kCalls = 2000;
  std::atomic<int> wrongRecords{0};
  std::barrier sync(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      sync.arrive_and_wait();
      for (int i = 0; i < kCalls; ++i) {
        IPluginFactory* f = mGet();
        if (!ListsTheClass(f, mRecord)) ++wrongRecords;
        if (f) f->release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrongRecords.load(), 0);
}
