#include "RunLimits.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "SourceText.h"
#include "UserInterfaceHook.h"
#include "automation/Error.h"
#include "vbscript/ScriptControl.h"

#if defined(__SANITIZE_ADDRESS__)
#define VBSCRIPT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VBSCRIPT_ASAN 1
#endif
#endif
#ifdef VBSCRIPT_ASAN
// The sanitizer's allocator keeps the heap; glibc's statistics do not see it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vbscript::limits {
namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();
constexpr size_t kLargeAllocation = size_t{256} << 10;
constexpr size_t kSlowAllocation = size_t{16} << 20;

// Stack kept free below the deepest guarded frame: room for what runs between two checks (a
// built-in, a host call, the parser's nesting limit). Frames are several times larger under
// AddressSanitizer.
#ifdef VBSCRIPT_ASAN
constexpr size_t kStackReserve = size_t{1} << 20;
#else
constexpr size_t kStackReserve = size_t{256} << 10;
#endif

struct State {
  int64_t deadline = kNever;  // coarse monotonic nanoseconds
  int64_t waitingAtStart = 0;
  uint64_t ceiling = kUnbounded;  // heap bytes
  uint64_t ceilingLimit = kUnbounded;  // the budget behind `ceiling`
  uint64_t measuredUsage = kUnbounded;  // at the last measurement; none yet
  uint64_t reservedSinceMeasured = 0;
  bool expired = false;
  int runs = 0;
  int depth = 0;
  uintptr_t stackLow = 0;  // lowest usable address plus the reserve
};

// Read at every loop step: the initial-exec model spares the shared library a call per access.
[[gnu::tls_model("initial-exec")]] thread_local State tState;

// A clock of a few milliseconds' resolution that costs no system call: cheap enough for every
// loop step.
int64_t CoarseNow() noexcept {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

int64_t WaitingNow() noexcept {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(TimeWaitingOnUser()).count();
}

// Addresses as numbers: the stack's bounds are no C++ objects to do pointer arithmetic within.
uintptr_t FrameAddress() noexcept { return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)); }

uintptr_t StackLow() noexcept {
  State& s = tState;
  if (s.stackLow) return s.stackLow;
  const uintptr_t here = FrameAddress();
  uintptr_t low = 0;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0 && address) {
      // The guard page(s) lie inside the reported range.
      size_t guard = 0;
      pthread_attr_getguardsize(&attr, &guard);
      low = reinterpret_cast<uintptr_t>(address) + guard;
    }
    pthread_attr_destroy(&attr);
  }
  // Unknown bounds: assume a modest stack below the first frame seen.
  if (low == 0 || low >= here) low = here - std::min<uintptr_t>(here, uintptr_t{1} << 20);
  const uintptr_t room = here - low;
  // A stack smaller than twice the reserve keeps half of what it has.
  s.stackLow = low + std::min<uintptr_t>(kStackReserve, room / 2);
  return s.stackLow;
}

}  // namespace

RunScope::RunScope(int32_t timeoutMs, int32_t memoryLimitMb) {
  State& s = tState;
  savedDeadline_ = s.deadline;
  savedWaiting_ = s.waitingAtStart;
  savedCeiling_ = s.ceiling;
  savedExpired_ = s.expired;
  const uint64_t savedLimit = s.ceilingLimit;
  if (s.runs++ == 0) {
    s.waitingAtStart = WaitingNow();
    s.expired = false;
    outermost_ = true;
    savedCheck_ = automation::SetInterruptionCheck(&CheckDeadline);
  }
  if (timeoutMs >= 0) s.deadline = std::min(s.deadline, CoarseNow() + int64_t{timeoutMs} * 1'000'000);
  if (memoryLimitMb >= 0) {
    const uint64_t limit = uint64_t(memoryLimitMb) << 20;
    // An inner limit no tighter than the one in force changes nothing: skip measuring.
    if (limit < savedLimit) {
      const uint64_t usage = HeapInUse();
      s.ceiling = std::min<uint64_t>(s.ceiling, usage + limit);
      s.ceilingLimit = limit;
      s.measuredUsage = usage;
      s.reservedSinceMeasured = 0;
    }
  }
  savedLimit_ = savedLimit;
}

RunScope::~RunScope() {
  State& s = tState;
  --s.runs;
  s.deadline = savedDeadline_;
  s.waitingAtStart = savedWaiting_;
  s.ceiling = savedCeiling_;
  s.ceilingLimit = savedLimit_;
  s.expired = savedExpired_;
  if (outermost_) automation::SetInterruptionCheck(savedCheck_);
}

DepthScope::DepthScope() {
  State& s = tState;
  if (s.depth >= kMaxDepth) automation::Raise(automation::errors::OutOfStackSpace);
  CheckStack();
  ++s.depth;
}

DepthScope::~DepthScope() { --tState.depth; }

void CheckStack() {
  if (FrameAddress() < StackLow())
    automation::Raise(automation::errors::OutOfStackSpace);
}

bool Expired() noexcept {
  State& s = tState;
  if (s.expired) return true;
  if (s.deadline == kNever || CoarseNow() < s.deadline) return false;
  // Time spent in dialogs does not count: move the deadline on by it.
  const int64_t waiting = WaitingNow();
  s.deadline += waiting - s.waitingAtStart;
  s.waitingAtStart = waiting;
  s.expired = CoarseNow() >= s.deadline;
  return s.expired;
}

void CheckDeadline() {
  if (Expired()) RaiseTimeout();
}

void RaiseTimeout() {
  throw automation::Error(kTimeoutError, automation::StandardDescription(kTimeoutError), kRuntimeErrorSource);
}

size_t HeapInUse() noexcept {
#ifdef VBSCRIPT_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  // The resident size: glibc's own statistics walk every free chunk, far too slow to ask often.
  static const int statm = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  if (statm < 0) return 0;
  char text[128];
  const ssize_t n = ::pread(statm, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = 0;
  unsigned long long size = 0, resident = 0;
  if (std::sscanf(text, "%llu %llu", &size, &resident) != 2) return 0;
  return static_cast<size_t>(resident) * page;
#endif
}

void ReserveMemory(size_t bytes) {
  // Small allocations are left to the periodic check.
  if (bytes != 0 && bytes < kLargeAllocation) return;
  State& s = tState;
  // A very large allocation is a slow step of its own: a moment to look at the clock too.
  if (bytes >= kSlowAllocation) CheckDeadline();
  if (s.ceiling == kUnbounded) return;
  // Measuring costs a system call. Requests since the last measurement add up to no more than
  // the growth they can have caused: while that sum fits, the figure stands (a loop that grows a
  // text step by step asks for its whole size each time, and is measured now and then).
  if (bytes != 0 && s.measuredUsage <= s.ceiling && s.reservedSinceMeasured <= s.ceiling - s.measuredUsage &&
      bytes <= s.ceiling - s.measuredUsage - s.reservedSinceMeasured) {
    s.reservedSinceMeasured += bytes;
    return;
  }
  s.measuredUsage = HeapInUse();
  s.reservedSinceMeasured = 0;
  if (s.measuredUsage + uint64_t{bytes} > s.ceiling) automation::Raise(automation::errors::OutOfMemory);
  s.reservedSinceMeasured = bytes;
}

void CheckMemory() { ReserveMemory(0); }

}  // namespace vbscript::limits
