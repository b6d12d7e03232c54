#pragma once
// Runs jobs on a thread of its own, one at a time and in order, so that the caller goes on with
// the next ones meanwhile: writing a batch of a file's pieces while the next batch is made, say.
//
//   WorkBehind behind(2);
//   behind.Run([&] { WriteAllOf(fd, pieces); });  // waits while two are pending; raises an error
//   behind.Wait();                                // every job has ended; raises an error
//
// What a job uses must stay as it is until it has ended: once Run returns, no more than `depth`
// jobs are pending, the one just handed on included, so every job `depth` calls before it has
// ended. With more than one pending, the thread takes the next as soon as it ends one, and does
// not wait for the caller to hand it on. A job that fails drops the jobs pending behind it; its
// error comes back at the next call after it ended. Where no thread can be started, Run runs the
// job itself.
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vindral {

class WorkBehind {
 public:
  explicit WorkBehind(size_t depth = 1) : pending_(depth < 1 ? 1 : depth) {}
  WorkBehind(const WorkBehind&) = delete;
  WorkBehind& operator=(const WorkBehind&) = delete;
  // Waits for the jobs pending; an error they raise is dropped, as their work is given up.
  ~WorkBehind();

  void Run(std::function<void()> job);
  void Wait();

 private:
  void Loop();

  std::vector<std::function<void()>> pending_;  // a ring: the jobs handed on and not yet ended
  size_t first_ = 0;                            // under mutex_: the job running or next to run
  size_t count_ = 0;                            // under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;     // under mutex_
  std::exception_ptr error_;  // under mutex_
  bool inline_ = false;       // no thread could be started
  std::thread thread_;
};

}  // namespace vindral
