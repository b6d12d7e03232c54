#pragma once
// A host object's long call (a conversion of a large text, say) checks here between pieces of its
// work, so that the limits of the script that made the call still hold while it runs. The script
// engine installs the check for the threads it runs on; with none installed nothing happens.
namespace automation {

// Raises an automation::Error to stop the call; returns to let it go on.
using InterruptionCheck = void (*)();

// The check for the calling thread; nullptr for none. Returns the one it replaces.
InterruptionCheck SetInterruptionCheck(InterruptionCheck check) noexcept;

// Runs the calling thread's check, if any.
void CheckInterruption();

}  // namespace automation
