#include "ParallelTasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vindral {
namespace {

// Every task of every round runs once; an error stops the round and comes out of Run, and the
// crew runs the next round in full.
TEST(TaskCrew, RoundsRunEveryTaskOnceAndRaiseTheFirstError) {
  TaskCrew crew(4);
  for (size_t tasks : {1u, 3u, 50u}) {
    std::vector<std::atomic<int>> runs(tasks);
    crew.Run(tasks, [&](size_t, size_t t) { ++runs[t]; });
    for (size_t t = 0; t < tasks; ++t) EXPECT_EQ(runs[t].load(), 1) << t << " of " << tasks;
  }
  EXPECT_THROW(crew.Run(20, [](size_t, size_t t) {
    if (t == 5) throw std::runtime_error("task 5");
  }),
               std::runtime_error);
  std::atomic<size_t> done{0};
  crew.Run(20, [&](size_t, size_t) { ++done; });
  EXPECT_EQ(done.load(), 20u);

  // On the calling thread alone, the tasks after a failed one end unrun, and the round ends.
  TaskCrew alone(1);
  std::atomic<int> after{0};
  EXPECT_THROW(alone.Run(5, [&](size_t, size_t t) {
    if (t == 0) throw std::runtime_error("task 0");
    ++after;
  }),
               std::runtime_error);
  EXPECT_EQ(after.load(), 0);
}

// Rounds that follow each other at once, while helpers still start or are late to wake: a helper
// late for a round takes no task of the next with the tasks of its own (which would run a task
// twice, or one gone: ASan tells), and every worker number stays below the crew's.
TEST(TaskCrew, RoundsInQuickSuccessionTakeNoTaskOfAnother) {
  TaskCrew crew(8);
  for (int round = 0; round < 3000; ++round) {
    const size_t tasks = 1 + round % 9;
    std::vector<std::atomic<int>> runs(tasks);
    std::atomic<bool> workerBelow{true};
    crew.Run(tasks, [&](size_t worker, size_t t) {
      if (worker >= crew.Workers()) workerBelow = false;
      ++runs[t];
    });
    ASSERT_TRUE(workerBelow.load()) << round;
    for (size_t t = 0; t < tasks; ++t) ASSERT_EQ(runs[t].load(), 1) << "round " << round << ", task " << t;
  }
}

// A round run behind leaves the calling thread free: here it hands the tasks what they wait for,
// which a round it took part in could not wait for. The helpers of an earlier round take it, up
// to the crew's count, and Finish raises a task's error.
TEST(TaskCrew, RoundBehindRunsOnTheHelpersWhileTheCallerWorks) {
  TaskCrew crew(3);
  crew.Run(3, [](size_t, size_t) {});
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> ran{0};
  std::atomic<bool> onCaller{false};
  const std::thread::id caller = std::this_thread::get_id();
  const auto task = [&](size_t, size_t) {
    if (std::this_thread::get_id() == caller) onCaller = true;
    std::unique_lock<std::mutex> hold(lock);
    opened.wait(hold, [&] { return open; });
    ++ran;
  };
  ASSERT_TRUE(crew.RunBehind(3, task));
  {
    std::lock_guard<std::mutex> hold(lock);
    open = true;
  }
  opened.notify_all();
  crew.Finish();
  EXPECT_EQ(ran.load(), 3);
  EXPECT_FALSE(onCaller.load());

  ASSERT_TRUE(crew.RunBehind(4, [](size_t, size_t t) {
    if (t == 2) throw std::runtime_error("task 2");
  }));
  EXPECT_THROW(crew.Finish(), std::runtime_error);
}

// A crew dismissed while its helpers have a round under way (some not even woken for it yet) lets
// them finish that round first.
TEST(TaskCrew, DismissedHelpersFinishTheRoundUnderWay) {
  for (int round = 0; round < 50; ++round) {
    TaskCrew crew(4);
    crew.Run(4, [](size_t, size_t) {});
    std::atomic<size_t> ran{0};
    const auto task = [&](size_t, size_t) { ++ran; };
    ASSERT_TRUE(crew.RunBehind(40, task));
    crew.Dismiss();
    crew.Finish();
    EXPECT_EQ(ran.load(), 40u);
  }
}

}  // namespace
}  // namespace vindral
