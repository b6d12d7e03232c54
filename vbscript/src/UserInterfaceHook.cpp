#include "UserInterfaceHook.h"

#include <iostream>
#include <mutex>

namespace vbscript {
namespace {

// Dialogs for a process without a desktop: the prompt goes to standard error, nothing waits.
class ConsoleUserInterface final : public ScriptUserInterface {
 public:
  int MsgBox(const automation::Text& prompt, int32_t, const automation::Text& title) override {
    std::string line;
    if (!title.empty()) line = automation::ToUtf8(title) + ": ";
    line += automation::ToUtf8(prompt);
    line += '\n';
    std::cerr << line << std::flush;
    return kOk;
  }

  std::optional<automation::Text> InputBox(const automation::Text&, const automation::Text&,
                                           const automation::Text& defaultText) override {
    return defaultText;
  }

 private:
  static constexpr int kOk = 1;
};

struct Installed {
  std::mutex mutex;
  std::shared_ptr<ScriptUserInterface> userInterface;
};

Installed& InstalledInterface() {
  static Installed installed;
  return installed;
}

thread_local std::chrono::steady_clock::duration tWaitingOnUser{};

}  // namespace

std::chrono::steady_clock::duration TimeWaitingOnUser() noexcept { return tWaitingOnUser; }

WaitingOnUser::~WaitingOnUser() { tWaitingOnUser += std::chrono::steady_clock::now() - start_; }

void SetScriptUserInterface(std::shared_ptr<ScriptUserInterface> userInterface) {
  Installed& installed = InstalledInterface();
  std::lock_guard lock(installed.mutex);
  installed.userInterface = std::move(userInterface);
}

std::shared_ptr<ScriptUserInterface> CurrentScriptUserInterface() {
  static const auto console = std::make_shared<ConsoleUserInterface>();
  Installed& installed = InstalledInterface();
  std::lock_guard lock(installed.mutex);
  return installed.userInterface ? installed.userInterface : console;
}

}  // namespace vbscript
