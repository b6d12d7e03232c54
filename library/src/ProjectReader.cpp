// Reads the file lists of VB6 projects, VB.NET projects, solutions and plain folders.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>

#include "FileErrors.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "vindral/InputText.h"
#include "vindral/Project.h"

namespace vindral {

namespace fs = std::filesystem;
using automation::FromUtf8;

namespace {

// Turns a path to a project file, a solution or a folder into a Project holding a name, the source
// files with a page path for each, and a list of problems. ReadProject picks the reader from the
// file status and extension, and a solution runs the project readers in turn for the VB projects
// it lists. The readers pass what they find to a ProjectBuilder, which skips files it has already
// seen and appends the rest to the Project. A listed file that is missing becomes a problem entry
// and reading goes on. A name already set is kept, so whoever fills it first decides it.
struct KindByExtension {
  std::string_view extension;
  SourceKind kind;
};
// Extensions are in lower case and keep their dot, because SourceKindOf compares them with a
// lowered path.extension().
constexpr KindByExtension kSourceExtensions[] = {
    {".frm", SourceKind::Form},         {".bas", SourceKind::Module},       {".cls", SourceKind::Class},
    {".ctl", SourceKind::UserControl},  {".pag", SourceKind::PropertyPage}, {".dsr", SourceKind::Designer},
    {".vb", SourceKind::DotNet},
};

// The entries of a .vbp file that name source files; "Module=Name; File.bas" carries a name first.
struct VbpEntry {
  // In lower case, since ReadVbp lowers the key of each line before comparing.
  std::string_view key;
  SourceKind kind;
  bool named;
};
constexpr VbpEntry kVbpEntries[] = {
    {"form", SourceKind::Form, false},
    {"module", SourceKind::Module, true},
    {"class", SourceKind::Class, true},
    {"usercontrol", SourceKind::UserControl, false},
    {"propertypage", SourceKind::PropertyPage, false},
    {"designer", SourceKind::Designer, false},
};

// The project types of a solution that hold VB code.
constexpr std::string_view kVbProjectExtensions[] = {".vbproj", ".vbp"};

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The cast matters: std::tolower is undefined for negative values, which a plain char holding a
  // non-ASCII UTF-8 byte can be.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The result is a view into the caller's text, so it must not outlive it; text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string_view Unquoted(std::string_view text) {
  text = Trim(text);
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  return text;
}

// The project file's text as UTF-8, whatever its encoding; lines split at LF (CR dropped).
std::vector<std::string> ReadLines(const fs::path& path) {
  // Binary mode hands the decoder the bytes as stored; newline translation could damage text in a
  // two-byte encoding.
  std::ifstream in(path, std::ios::binary);
  if (!in) files::RaiseFileError(automation::errors::FileNotFound, FromUtf8(path.string()));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string text = automation::ToUtf8(InputTextFromBytes(bytes));
  std::vector<std::string> lines;
  size_t start = 0;
  // With <=, text after the last LF is still a line: "a\r\nb" gives "a" and "b", "a\n" gives "a"
  // and an empty line, and an empty file gives one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// A path written in a project file, "\" or "/" as separators, relative to `base`.
fs::path ProjectRelative(std::string_view written) {
  std::string generic(Trim(written));
  // Only "/" separates folders on every platform, so "..\Shared\A.bas" has to become
  // "../Shared/A.bas" before fs::path splits it.
  std::replace(generic.begin(), generic.end(), '\\', '/');
  return fs::path(generic).lexically_normal();
}

// Collects the files of one project file or folder. It keeps a reference to the Project, which
// must outlive it, and its own set of files already seen.
class ProjectBuilder {
 public:
  ProjectBuilder(Project& project, const fs::path& projectFile) : project_(project), projectFile_(projectFile) {}

  // Adds `written` (relative to the project file's folder) when it exists, else a problem.
  void Add(std::string_view written, SourceKind kind, const fs::path& pageRoot) {
    const fs::path relative = ProjectRelative(written);
    const fs::path path = (projectFile_.parent_path() / relative).lexically_normal();
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
      project_.problems.push_back(projectFile_.filename().string() + ": " + std::string(Trim(written)) +
                                  ": file not found");
      return;
    }
    // The file is read from where it really is, but its page path stays below the output root.
    // With page root "App", "../Shared/A.bas" becomes "Shared/A.bas"; with an empty page root it
    // becomes "_../Shared/A.bas".
    AddFound(path, ConfinedPath(pageRoot / relative), kind);
  }
  void AddFound(const fs::path& path, const fs::path& pagePath, SourceKind kind) {
    // The canonical form serves only as the key for duplicates, so two spellings of a path or a
    // symbolic link to it count as one file. The ProjectFile keeps the path as it was passed in.
    const fs::path canonical = fs::weakly_canonical(path);
    if (!seen_.insert(canonical.string()).second) return;  // listed twice, or by two projects
    project_.files.push_back(ProjectFile{path, pagePath, kind});
  }

 private:
  Project& project_;
  fs::path projectFile_;
  std::set<std::string> seen_;
};

void ReadFolder(const fs::path& folder, const fs::path& pageRoot, ProjectBuilder& builder) {
  std::vector<fs::path> sources;
  std::error_code error;
  // Errors go to the error code instead of being thrown: a folder that cannot be opened gives no
  // sources, and a failed step ends the walk with the sources found so far.
  auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(error)) {
      // Build output and version control are no sources.
      const std::string lower = Lower(name);
      // This affects only the entry the iterator stands on. The starting folder is never an entry
      // itself, so a folder named "bin" is still read when it is the one asked for.
      if (name.starts_with('.') || lower == "bin" || lower == "obj") it.disable_recursion_pending();
      continue;
    }
    SourceKind kind;
    if (it->is_regular_file(error) && SourceKindOf(it->path(), kind)) sources.push_back(it->path());
  }
  // Directory iteration has no specified order; sorting gives the same file list on every run.
  std::sort(sources.begin(), sources.end());
  for (const fs::path& source : sources) {
    SourceKind kind;
    // The result needs no check, as only paths that passed this test were collected.
    SourceKindOf(source, kind);
    builder.AddFound(source, ConfinedPath(pageRoot / source.lexically_relative(folder)), kind);
  }
}

void ReadVbp(const fs::path& path, const fs::path& pageRoot, Project& project, ProjectBuilder& builder) {
  for (const std::string& line : ReadLines(path)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Lower(Trim(std::string_view(line).substr(0, equals)));
    std::string_view value = Trim(std::string_view(line).substr(equals + 1));
    // Inside a solution the name is already set, so this line falls through to the entries, where
    // "name" matches none.
    if (key == "name" && project.name.empty()) {
      project.name = std::string(Unquoted(value));
      continue;
    }
    for (const VbpEntry& entry : kVbpEntries) {
      if (key != entry.key) continue;
      if (entry.named) {
        const size_t semicolon = value.find(';');
        // "Module=Main; Main.bas" leaves " Main.bas" here; Unquoted then trims the blank.
        if (semicolon != std::string_view::npos) value = value.substr(semicolon + 1);
      }
      builder.Add(Unquoted(value), entry.kind, pageRoot);
    }
  }
}

// The value of attribute `name` in an XML start tag.
std::string_view Attribute(std::string_view tag, std::string_view name) {
  for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // A match counts only as a whole attribute name, with a blank before it and "=" after it, so
    // "Include" is not found inside "XInclude". Otherwise the search goes on one character
    // further.
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    size_t i = at + name.size();
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (!starts || i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    // The value ends at the same kind of quote that opened it, so the other kind may appear
    // inside.
    const size_t end = tag.find(tag[i], i + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(i + 1, end - i - 1);
  }
  return {};
}

// Decodes in a single pass, so output is never decoded again: "&amp;lt;" gives "&lt;", not "<". An
// "&" that starts none of the listed entities is copied as it stands.
std::string XmlUnescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      static constexpr std::pair<std::string_view, char> kEntities[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool replaced = false;
      for (const auto& [entity, c] : kEntities) {
        if (text.substr(i).starts_with(entity)) {
          out += c;
          // One less than the entity's length, because the loop's own ++i adds the last step.
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += text[i];
  }
  return out;
}

void ReadVbproj(const fs::path& path, const fs::path& pageRoot, Project& project, ProjectBuilder& builder) {
  std::string text;
  // Lines are joined so that a tag spread over several is found whole. The LF between them also
  // serves as the blank Attribute needs before a name that starts a line.
  for (const std::string& line : ReadLines(path)) text += line + '\n';
  if (project.name.empty()) project.name = path.stem().string();
  bool listed = false;
  for (size_t at = text.find("<Compile"); at != std::string::npos; at = text.find("<Compile", at + 1)) {
    const size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    const std::string_view tag = std::string_view(text).substr(at, end - at);
    const std::string include = XmlUnescaped(Attribute(tag, "Include"));
    // Tags without an Include value and wildcard patterns are skipped before `listed` is set, so
    // alone they do not stop the folder from being read below.
    if (include.empty() || include.find('*') != std::string::npos) continue;
    listed = true;
    builder.Add(include, SourceKind::DotNet, pageRoot);
  }
  // An SDK-style project compiles every .vb under its folder unless it lists its files.
  if (!listed && text.find("Sdk=") != std::string::npos) ReadFolder(path.parent_path(), pageRoot, builder);
}

void ReadSolution(const fs::path& path, Project& project) {
  // Set before any project is read, so the solution's name wins over those of its projects.
  if (project.name.empty()) project.name = path.stem().string();
  // Project("{type}") = "Name", "Folder\Name.vbproj", "{id}"
  for (const std::string& line : ReadLines(path)) {
    if (!line.starts_with("Project(")) continue;
    std::vector<std::string_view> quoted;
    for (size_t at = line.find('"'); at != std::string::npos;) {
      const size_t end = line.find('"', at + 1);
      if (end == std::string::npos) break;
      quoted.push_back(std::string_view(line).substr(at + 1, end - at - 1));
      at = line.find('"', end + 1);
    }
    // The quoted parts are type, name, path and id in that order; the path at index 2 is the last
    // one needed.
    if (quoted.size() < 3) continue;
    const fs::path relative = ProjectRelative(quoted[2]);
    const std::string extension = Lower(relative.extension().string());
    // Solution folders and projects in other languages have other extensions and are passed over
    // without a problem entry.
    if (std::find(std::begin(kVbProjectExtensions), std::end(kVbProjectExtensions), extension) ==
        std::end(kVbProjectExtensions))
      continue;
    const fs::path projectPath = path.parent_path() / relative;
    std::error_code error;
    if (!fs::is_regular_file(projectPath, error)) {
      project.problems.push_back(path.filename().string() + ": " + std::string(quoted[2]) + ": file not found");
      continue;
    }
    ProjectBuilder inner(project, projectPath);
    // Pages follow the project's folder within the solution: "Folder\Name.vbproj" puts its files
    // under "Folder".
    const fs::path pageRoot = ConfinedPath(relative.parent_path());
    if (extension == ".vbp") {
      ReadVbp(projectPath, pageRoot, project, inner);
    } else {
      ReadVbproj(projectPath, pageRoot, project, inner);
    }
  }
}

}  // namespace

// Sets `kind` only when it returns true; otherwise the caller's variable is left untouched. Case
// does not matter, so "A.FRM" is a form.
bool SourceKindOf(const fs::path& path, SourceKind& kind) {
  const std::string extension = Lower(path.extension().string());
  for (const KindByExtension& entry : kSourceExtensions) {
    if (extension == entry.extension) {
      kind = entry.kind;
      return true;
    }
  }
  return false;
}

fs::path ConfinedPath(const fs::path& relative) {
  fs::path confined;
  // Normalizing first resolves inner "..", so only leading ones are left to rename, and
  // relative_path drops any root: "/src/A.bas" gives "src/A.bas".
  for (const fs::path& part : relative.lexically_normal().relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    // ".." cannot be a file name of its own, so "_.." names only what stood there.
    confined /= name == ".." ? "_.." : name;
  }
  return confined;
}

Project ReadProject(const fs::path& path) {
  Project project;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) files::RaiseFileError(automation::errors::FileNotFound, FromUtf8(path.string()));
  ProjectBuilder builder(project, path);
  if (fs::is_directory(status)) {
    const fs::path absolute = fs::absolute(path).lexically_normal();
    // A path ending in a separator has no file name, so "/work/App/" takes its name from the
    // parent path, "App". Going through the absolute path lets "." find a name too.
    project.name = (absolute.has_filename() ? absolute : absolute.parent_path()).filename().string();
    ReadFolder(path, {}, builder);
    return project;
  }
  const std::string extension = Lower(path.extension().string());
  if (extension == ".vbp") {
    ReadVbp(path, {}, project, builder);
    // Only after reading, so that a Name entry in the file comes before the file's own name.
    if (project.name.empty()) project.name = path.stem().string();
  } else if (extension == ".vbproj") {
    ReadVbproj(path, {}, project, builder);
  } else if (extension == ".sln") {
    ReadSolution(path, project);
  } else {
    throw automation::Error(automation::errors::InvalidProcedureCall,
                            FromUtf8("Not a VB project, solution or folder: " + path.string()));
  }
  return project;
}

}  // namespace vindral
