#pragma once
// Limits that every engine on one thread shares, so that nothing a script starts escapes them:
// nested script controls, Execute and Eval, and hosts that run scripts again (Convert.RunScript).
//
//   RunScope run(timeoutMs, memoryLimitMb);  // each call from a host into an engine
//   DepthScope level;                        // each level of recursion: 28 near the stack's end
//   CheckDeadline();                         // in loops and long built-ins: the timeout error
//   ReserveMemory(bytes);                    // before a large allocation: 7 over the budget
//
// The outermost RunScope sets the deadline and the memory budget; inner ones may only tighten
// them. While it lasts, automation::CheckInterruption() on its thread raises the timeout error
// once the deadline has passed, so that long calls of host objects stop too. The depth guard
// knows the real bounds of the thread's stack.
#include <cstddef>
#include <cstdint>

#include "automation/Interruption.h"

namespace vbscript::limits {

// Recursion deeper than this stops with error 28 whatever room the stack has.
inline constexpr int kMaxDepth = 3000;

class RunScope {
 public:
  // `timeoutMs` < 0 and `memoryLimitMb` < 0 for no limit of this scope's own.
  RunScope(int32_t timeoutMs, int32_t memoryLimitMb);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  int64_t savedDeadline_;
  int64_t savedWaiting_;
  uint64_t savedCeiling_;
  uint64_t savedLimit_;
  automation::InterruptionCheck savedCheck_ = nullptr;
  bool outermost_ = false;
  bool savedExpired_;
};

class DepthScope {
 public:
  DepthScope();  // raises 28
  ~DepthScope();
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;
};

// Raises 28 when the thread's stack is close to its end (for recursion the depth count misses).
void CheckStack();

// Raises the timeout error when the deadline of the running scripts has passed.
void CheckDeadline();
// True once the deadline has passed: the error then ends every script on the thread, and On
// Error Resume Next does not take it.
bool Expired() noexcept;
// The timeout error itself.
[[noreturn]] void RaiseTimeout();

// Raises 7 when the process would grow past the memory budget with `bytes` more.
void ReserveMemory(size_t bytes);
// Raises 7 when the process has grown past the budget.
void CheckMemory();
// Bytes the process holds now: its resident size (the sanitizer's heap under AddressSanitizer,
// whose shadow and quarantine would count otherwise); 0 where it cannot tell.
size_t HeapInUse() noexcept;

}  // namespace vbscript::limits
