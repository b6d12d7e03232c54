// The shipped and the user's conversion scripts, and which file a script name means.
#include "vindral/ScriptFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "FileHelpers.h"
#include "automation/Error.h"
#include "automation/TextCase.h"
#include "vindral/Library.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

// The XDG base directory rules: a relative value is to be ignored.
std::string AbsoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = AbsoluteEnvironment("HOME");
  if (!home.empty()) return home;
  const passwd* entry = ::getpwuid(::getuid());
  return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? std::string(entry->pw_dir) : std::string();
}

bool IsFile(TextView path) {
  struct stat info;
  return ::stat(files::NativePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// GetFolderList's order: letters folded first, so "a.vbs" and "B.vbs" sort as a user reads them.
bool NameOrder(const ScriptEntry& a, const ScriptEntry& b) {
  const int folded = automation::CompareNoCase(a.name, b.name);
  return folded != 0 ? folded < 0 : a.name < b.name;
}

}  // namespace

Text ShippedScriptsFolder() { return LibraryFolder() + u"Scripts\\"; }

Text UserScriptsFolder() {
  std::string data = AbsoluteEnvironment("XDG_DATA_HOME");
  if (data.empty()) {
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    data = home + "/.local/share";
  }
  return files::ValidPath(automation::FromUtf8(data + "/codetint/Scripts"));
}

std::vector<ScriptEntry> ListConversionScripts(TextView shippedFolder, TextView userFolder) {
  std::vector<ScriptEntry> scripts;
  if (!userFolder.empty())
    for (Text& name : files::ListFolder(userFolder, u"*.vbs", 0)) scripts.push_back({std::move(name), true});
  const size_t userCount = scripts.size();
  for (Text& name : files::ListFolder(shippedFolder, u"*.vbs", 0)) {
    const auto userBegin = scripts.begin();
    const auto userEnd = scripts.begin() + static_cast<std::ptrdiff_t>(userCount);
    const bool shadowed = std::any_of(userBegin, userEnd, [&](const ScriptEntry& s) { return s.name == name; });
    if (!shadowed) scripts.push_back({std::move(name), false});
  }
  std::stable_sort(scripts.begin(), scripts.end(), NameOrder);
  return scripts;
}

void CheckScriptName(TextView name) {
  static constexpr TextView kSeparators(u"/\\\0", 3);
  const bool bare = !name.empty() && name != u"." && name != u".." && name.find_first_of(kSeparators) == TextView::npos;
  if (!bare) {
    automation::Raise(automation::errors::BadFileNameOrNumber,
                      u"A conversion script is named by its file name alone, without a folder: " + Text(name));
  }
}

Text ConversionScriptPath(TextView name) {
  CheckScriptName(name);
  const Text user = UserScriptsFolder();
  if (!user.empty() && IsFile(user + Text(name))) return user + Text(name);
  return LibraryFolder() + u"Scripts/" + Text(name);
}

}  // namespace vindral
