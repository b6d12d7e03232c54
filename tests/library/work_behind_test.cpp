#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "WorkBehind.h"

namespace vindral {
namespace {

// A job runs beside the caller: Run returns while it still waits for the caller, and the next Run
// waits for it. Jobs run one at a time, in order.
TEST(WorkBehind, RunsJobsBesideTheCallerInOrder) {
  WorkBehind behind;
  std::promise<void> released;
  std::vector<int> ran;
  behind.Run([&] {
    released.get_future().wait();
    ran.push_back(1);
  });
  released.set_value();  // Run has returned: the job was waiting for this
  behind.Run([&] { ran.push_back(2); });
  behind.Wait();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A job's error comes back once, at the next call; the destructor waits for the job in flight
// and drops its error, as the work it was part of is given up.
TEST(WorkBehind, ErrorsComeBackAtTheNextCall) {
  WorkBehind behind;
  behind.Run([] { throw std::runtime_error("disk full"); });
  try {
    behind.Run([] {});
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), "disk full");
  }
  behind.Wait();  // the job after it ran

  behind.Run([] { throw std::runtime_error("late"); });
  EXPECT_THROW(behind.Wait(), std::runtime_error);
  EXPECT_NO_THROW(behind.Wait());

  bool finished = false;
  {
    WorkBehind last;
    last.Run([&] {
      finished = true;
      throw std::runtime_error("dropped");
    });
  }
  EXPECT_TRUE(finished);
}

// With a depth of two, a second job waits behind the running one without the caller; a third Run
// waits for the first to end. The jobs behind a failed one end unrun, its error comes back.
TEST(WorkBehind, KeepsAsManyJobsPendingAsItsDepth) {
  WorkBehind behind(2);
  std::promise<void> released;
  std::atomic<int> ended{0};
  std::vector<int> ran;
  behind.Run([&] {
    released.get_future().wait();
    ran.push_back(1);
    ++ended;
  });
  behind.Run([&] {
    ran.push_back(2);
    ++ended;
  });
  EXPECT_EQ(ended.load(), 0);  // both Runs returned while the first job waited
  released.set_value();
  behind.Run([&] { ran.push_back(3); });
  EXPECT_GE(ended.load(), 1);
  behind.Wait();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

  std::promise<void> failing;
  bool dropped = true;
  behind.Run([&] {
    failing.get_future().wait();
    throw std::runtime_error("disk full");
  });
  behind.Run([&] { dropped = false; });
  failing.set_value();
  EXPECT_THROW(behind.Wait(), std::runtime_error);
  EXPECT_TRUE(dropped);
  EXPECT_NO_THROW(behind.Wait());
}

}  // namespace
}  // namespace vindral
