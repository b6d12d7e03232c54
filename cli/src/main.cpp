// codetint: colorizes Visual Basic source from the shell with the library's conversion scripts.
#include <sys/stat.h>

#include <algorithm>
#include <iostream>

#include "CommandLine.h"
#include "ConversionRun.h"
#include "automation/CodePage.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"
#include "vindral/Site.h"

namespace {

using automation::FromUtf8;
using automation::Text;

// Kept apart from 1, which the program returns when the listing, the site or an input fails.
constexpr int kUsageStatus = 2;

// The library's Scripts folder, as the library spells it and as the operating system does.
Text ScriptsFolder() { return vindral::LibraryFolder() + u"Scripts\\"; }

// The library spells folders with backslashes, which stat would take as part of a file name here.
// A backslash inside the script name is turned as well, so a\b.vbs is looked for as a/b.vbs below
// the Scripts folder.
std::string NativeScriptPath(const std::string& script) {
  Text path = ScriptsFolder() + FromUtf8(script);
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return automation::ToUtf8(path);
}

int ListScripts() {
  try {
    auto convert = vindral::CreateConvert();
    auto names = convert->GetFolderList(ScriptsFolder(), u"*.vbs", 0);
    // Positions in the collection start at 1, so the loop includes Count() itself.
    for (int32_t i = 1; i <= names->Count(); ++i) {
      std::cout << automation::ToUtf8(names->Item(automation::Variant(i)).RawText()) << '\n';
    }
    std::cout.flush();
    return 0;
  } catch (const automation::Error& error) {
    codetint::ReportError("--list-scripts", error);
    return 1;
  }
}

// Problems that make every input fail are usage errors, found before anything is read or written.
void CheckUsable(const codetint::Options& options) {
  if (!options.encoding.empty()) {
    try {
      // Decoding no bytes is enough to make an unknown name raise, and no input has to be opened
      // for it. An empty name skips the test.
      automation::DecodeWith("", options.encoding);
    } catch (const automation::Error&) {
      throw codetint::UsageError("unknown encoding " + options.encoding);
    }
  }
  try {
    // Built only so that its constructor can reject the name; the object is dropped at once.
    vindral::OutputEncoding check(options.outputEncoding);
  } catch (const automation::Error&) {
    throw codetint::UsageError("unknown output encoding " + options.outputEncoding);
  }
  struct stat info;
  // A folder of that name is refused too, as is an empty script name, which leaves the path of the
  // Scripts folder itself.
  const bool isScript = ::stat(NativeScriptPath(options.script).c_str(), &info) == 0 && S_ISREG(info.st_mode);
  if (!isScript) throw codetint::UsageError("no conversion script " + options.script + " (see --list-scripts)");
}

int PublishSite(const codetint::Options& options) {
  vindral::SiteOptions site;
  site.output = *options.site;
  // Passed on only when given on the command line, so that otherwise the script preset in
  // SiteOptions stands.
  if (options.scriptGiven) site.script = FromUtf8(options.script);
  site.jobs = options.jobs;
  site.encoding = options.encoding;
  std::vector<std::filesystem::path> projects(options.inputs.begin(), options.inputs.end());
  try {
    const vindral::SiteReport report = vindral::BuildSite(projects, site);
    for (const std::string& problem : report.problems) std::cerr << "codetint: " << problem << '\n';
    // Problems are printed without stopping anything, yet one is enough to turn the status to 1.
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
    // Help, version and this listing return before CheckUsable, so they work even when the chosen
    // script does not exist.
    if (options.listScripts) return ListScripts();
    CheckUsable(options);
  } catch (const codetint::UsageError& error) {
    std::cerr << "codetint: " << error.what() << "\nTry 'codetint --help' for more information.\n";
    return kUsageStatus;
  }
  if (options.site) return PublishSite(options);
  // The run keeps a reference to the options, which is why they are declared outside the try block
  // and live until Run returns.
  return codetint::ConversionRun(options).Run();
}
