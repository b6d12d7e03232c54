#include "automation/Interruption.h"

namespace automation {
namespace {

thread_local InterruptionCheck tCheck = nullptr;

}  // namespace

InterruptionCheck SetInterruptionCheck(InterruptionCheck check) noexcept {
  const InterruptionCheck previous = tCheck;
  tCheck = check;
  return previous;
}

void CheckInterruption() {
  if (tCheck) tCheck();
}

}  // namespace automation
