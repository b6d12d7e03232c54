// codetint: colorizes Visual Basic source from the shell with the library's conversion scripts.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>

#include "CommandLine.h"
#include "ConversionRun.h"
#include "automation/CodePage.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"
#include "vindral/ScriptFolders.h"
#include "vindral/Site.h"

namespace {

using automation::FromUtf8;
using automation::Text;

constexpr int kUsageStatus = 2;

std::string NativePath(const Text& folder) {
  std::string path = automation::ToUtf8(folder);
  std::replace(path.begin(), path.end(), '\\', '/');
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// One name a line, so that shells can complete them; the user's own scripts are marked after a tab.
int ListScripts() {
  try {
    const auto scripts = vindral::ListConversionScripts(vindral::ShippedScriptsFolder(), vindral::UserScriptsFolder());
    for (const vindral::ScriptEntry& script : scripts) {
      std::cout << automation::ToUtf8(script.name) << (script.user ? "\t(user)" : "") << '\n';
    }
    std::cout.flush();
    return 0;
  } catch (const automation::Error& error) {
    codetint::ReportError("--list-scripts", error);
    return 1;
  }
}

// Only says where the folder is: a user creates it when adding the first script.
int PrintScriptsFolder() {
  const Text folder = vindral::UserScriptsFolder();
  if (folder.empty()) {
    codetint::ReportMessage("--scripts-folder", "no home folder: set HOME or XDG_DATA_HOME");
    return 1;
  }
  std::cout << NativePath(folder) << '\n';
  return 0;
}

// Problems that make every input fail are usage errors, found before anything is read or written.
void CheckUsable(const codetint::Options& options) {
  if (!options.encoding.empty()) {
    try {
      automation::DecodeWith("", options.encoding);
    } catch (const automation::Error&) {
      throw codetint::UsageError("unknown encoding " + options.encoding);
    }
  }
  try {
    vindral::OutputEncoding check(options.outputEncoding);
  } catch (const automation::Error&) {
    throw codetint::UsageError("unknown output encoding " + options.outputEncoding);
  }
  if (options.script.empty()) throw codetint::UsageError("--script needs a script name (see --list-scripts)");
  Text scriptPath;
  try {
    scriptPath = vindral::ConversionScriptPath(FromUtf8(options.script));
  } catch (const automation::Error&) {
    throw codetint::UsageError("a conversion script is named without a folder: " + options.script +
                               " (see --list-scripts and --scripts-folder)");
  }
  struct stat info;
  const bool isScript = ::stat(NativePath(scriptPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (!isScript) throw codetint::UsageError("no conversion script " + options.script + " (see --list-scripts)");
}

int PublishSite(const codetint::Options& options) {
  vindral::SiteOptions site;
  site.output = *options.site;
  if (options.scriptGiven) site.script = FromUtf8(options.script);
  site.jobs = options.jobs;
  site.encoding = options.encoding;
  std::vector<std::filesystem::path> projects(options.inputs.begin(), options.inputs.end());
  try {
    const vindral::SiteReport report = vindral::BuildSite(projects, site);
    for (const std::string& problem : report.problems) std::cerr << "codetint: " << problem << '\n';
    return report.problems.empty() ? 0 : 1;
  } catch (const automation::Error& error) {
    codetint::ReportError(*options.site, error);
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  codetint::Options options;
  try {
    options = codetint::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << codetint::kUsage;
      return 0;
    }
    if (options.version) {
      std::cout << "codetint " << CODETINT_VERSION << '\n';
      return 0;
    }
    if (options.listScripts) return ListScripts();
    if (options.scriptsFolder) return PrintScriptsFolder();
    CheckUsable(options);
  } catch (const codetint::UsageError& error) {
    std::cerr << "codetint: " << error.what() << "\nTry 'codetint --help' for more information.\n";
    return kUsageStatus;
  }
  if (options.site) return PublishSite(options);
  return codetint::ConversionRun(options).Run();
}
