#pragma once
// Runs jobs on a thread of its own, one at a time and in order, so that the caller goes on with
// the next one meanwhile: writing a batch of a file's pieces while the next batch is made, say.
//
//   WorkBehind behind;
//   behind.Run([&] { WriteAllOf(fd, pieces); });  // waits for the job before, raises its error
//   behind.Wait();                                // every job has ended; raises the last one's error
//
// What a job uses must stay as it is until the next call, which waits for the job. Where no
// thread can be started, Run runs the job itself.
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vindral {

class WorkBehind {
 public:
  WorkBehind() = default;
  WorkBehind(const WorkBehind&) = delete;
  WorkBehind& operator=(const WorkBehind&) = delete;
  // Waits for the job in flight; an error it raises is dropped, as its work is given up.
  ~WorkBehind();

  void Run(std::function<void()> job);
  void Wait();

 private:
  void Loop();

  std::function<void()> job_;  // the job in flight
  std::mutex mutex_;
  std::condition_variable changed_;
  bool running_ = false;      // under mutex_
  bool stopping_ = false;     // under mutex_
  std::exception_ptr error_;  // under mutex_
  bool inline_ = false;       // no thread could be started
  std::thread thread_;
};

}  // namespace vindral
