#pragma once
// The engine's side of the script user interface hook.
#include <chrono>
#include <memory>

#include "vbscript/UserInterface.h"

namespace vbscript {

// The installed interface, or the standard-error default; never null.
std::shared_ptr<ScriptUserInterface> CurrentScriptUserInterface();

// Time this thread has spent waiting for the user in MsgBox and InputBox. The script's time
// limit does not count it: a user reading a dialog is no script running away.
std::chrono::steady_clock::duration TimeWaitingOnUser() noexcept;

// Counts the time from its creation to its end as waiting on the user.
class WaitingOnUser {
 public:
  WaitingOnUser() noexcept : start_(std::chrono::steady_clock::now()) {}
  ~WaitingOnUser();
  WaitingOnUser(const WaitingOnUser&) = delete;
  WaitingOnUser& operator=(const WaitingOnUser&) = delete;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vbscript
