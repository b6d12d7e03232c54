// Several inputs converted at once. Each worker thread makes its own conversion object (the
// keywords script runs once per worker) and converts the inputs it takes one after another; what
// goes to standard output and standard error waits for its turn, so both come in input order.
#include <sys/stat.h>

#include <condition_variable>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>

#include "ConversionRun.h"
#include "vindral/Library.h"

namespace codetint {

using automation::Error;
using automation::Text;
using automation::ToUtf8;

namespace {

// What one input leaves for its turn.
struct Outcome {
  bool done = false;
  std::string standardOutput;
  std::string messages;
  bool failed = false;
  bool noLibrary = false;  // the worker could not make its conversion object
};

}  // namespace

bool ConversionRun::OutputsMayCollide() const {
  std::set<Text> paths;
  std::set<std::pair<dev_t, ino_t>> files;
  for (const std::string& input : options_.inputs) {
    const Text path = OutputPathFor(input);
    if (path.empty()) continue;  // standard output: joined in order
    if (!paths.insert(path).second) return true;
    struct stat info;
    if (::stat(ToUtf8(path).c_str(), &info) == 0 && !files.emplace(info.st_dev, info.st_ino).second) return true;
  }
  return false;
}

int ConversionRun::RunInParallel(size_t jobs) {
  const size_t inputs = options_.inputs.size();
  jobs = std::min(jobs, inputs);
  // At most `window` inputs are done ahead of the one reported next.
  const size_t window = 2 * jobs;
  std::vector<Outcome> outcomes(window);
  std::mutex lock;
  std::condition_variable outcomeReady, roomFreed;
  size_t next = 0, reported = 0;
  bool stop = false;

  auto work = [&] {
    ConversionRun run(options_);
    Outcome startFailure;
    try {
      run.convert_ = vindral::CreateConvert();
    } catch (const Error& error) {
      startFailure.messages = ErrorLine("cannot start the conversion library", error);
      startFailure.failed = startFailure.noLibrary = true;
    }
    for (;;) {
      size_t index;
      {
        std::unique_lock<std::mutex> hold(lock);
        roomFreed.wait(hold, [&] { return stop || next == inputs || next < reported + window; });
        if (stop || next == inputs) break;
        index = next++;
      }
      Outcome outcome = startFailure;
      if (!outcome.noLibrary) {
        const std::string& input = options_.inputs[index];
        run.standardOutput_ = &outcome.standardOutput;
        try {
          run.ConvertInput(input);
        } catch (const Error& error) {
          outcome.messages = ErrorLine(input, error);
          outcome.failed = true;
        } catch (const std::bad_alloc&) {
          outcome.messages = ErrorLine(input, Error(automation::errors::OutOfMemory));
          outcome.failed = true;
        } catch (const std::exception& error) {
          outcome.messages = MessageLine(input, error.what());
          outcome.failed = true;
        }
        run.standardOutput_ = nullptr;
      }
      outcome.done = true;
      {
        std::lock_guard<std::mutex> hold(lock);
        outcomes[index % window] = std::move(outcome);
      }
      outcomeReady.notify_all();
    }
    // The conversion object goes on this thread, as it was made here.
  };

  std::vector<std::thread> workers;
  for (size_t w = 0; w < jobs; ++w) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  if (workers.empty()) {
    noThreads_ = true;
    return Run();  // no thread to be had: one after the other
  }

  int status = 0;
  while (reported < inputs) {
    Outcome outcome;
    {
      std::unique_lock<std::mutex> hold(lock);
      Outcome& waiting = outcomes[reported % window];
      outcomeReady.wait(hold, [&] { return waiting.done; });
      outcome = std::move(waiting);
      waiting = Outcome();
      ++reported;
      // Without the library nothing converts: say so once, as one thread would.
      if (outcome.noLibrary) stop = true;
    }
    roomFreed.notify_all();
    if (!outcome.standardOutput.empty()) {
      try {
        WriteStandardOutput(outcome.standardOutput);
      } catch (const Error& error) {
        outcome.messages += ErrorLine(options_.inputs[reported - 1], error);
        outcome.failed = true;
      }
    }
    std::cerr << outcome.messages << std::flush;
    if (outcome.failed) status = 1;
    if (outcome.noLibrary) break;
  }
  for (std::thread& worker : workers) worker.join();
  return status;
}

}  // namespace codetint
