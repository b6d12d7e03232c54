// BuildSite: reads the projects, indexes their declarations and uses, then writes every page on a
// pool of workers, each with a conversion object of its own.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include "CrossReference.h"
#include "SiteHtml.h"
#include "SitePage.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "vindral/Convert.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"
#include "vindral/Project.h"
#include "vindral/Site.h"

namespace vindral {

namespace fs = std::filesystem;
using automation::FromUtf8;
using automation::Text;
using automation::ToUtf8;

namespace {

constexpr const char* kKindNames[] = {"Module", "Sub", "Function", "Property", "Declare",
                                      "Type",   "Enum", "Const",   "Event"};

struct SiteFile {
  ProjectFile source;
  fs::path page;      // relative to OUT, ".html" appended
  std::string title;  // the source's place in its project
  SourceLines lines;
  bool readable = false;
};

std::string ErrorText(const automation::Error& error) {
  return ToUtf8(error.Description()) + " (error " + std::to_string(error.Number()) + ")";
}

// Runs `work(state, i)` for every i below `count` on up to `jobs` threads, each with a state of
// its own that `makeState()` makes on that thread; the first failure is raised again.
template <class MakeState, class Work>
void ForEachInParallel(size_t count, unsigned jobs, MakeState&& makeState, Work&& work) {
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto worker = [&] {
    try {
      size_t i = next++;
      if (i >= count) return;
      auto state = makeState();
      for (; i < count; i = next++) work(state, i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < jobs && t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

bool HasDesignerBlock(SourceKind kind) {
  return kind == SourceKind::Form || kind == SourceKind::UserControl || kind == SourceKind::PropertyPage ||
         kind == SourceKind::Designer;
}

// The folder of `page` inside OUT, made when missing; refuses a place that a link leads out of OUT.
void MakeFolderInside(const fs::path& root, const fs::path& page) {
  const fs::path folder = (root / page).parent_path();
  fs::create_directories(folder);
  const fs::path real = fs::canonical(folder);
  const fs::path realRoot = fs::canonical(root);
  const auto [rootEnd, realEnd] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
  if (rootEnd != realRoot.end())
    automation::Raise(automation::errors::PermissionDenied,
                      FromUtf8("A folder of the site leads outside it: " + folder.string()));
}

void WritePage(const fs::path& root, const fs::path& page, std::string_view bytes) {
  try {
    MakeFolderInside(root, page);
  } catch (const fs::filesystem_error& error) {
    automation::Raise(automation::errors::PathFileAccessError,
                      FromUtf8("Cannot make the folder of " + (root / page).string() + ": " + error.code().message()));
  }
  const fs::path path = root / page;
  // A link in OUT is replaced, never written through to what it names.
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) fs::remove(path);
  WriteFileAtomically(FromUtf8(path.string()), bytes);
}

std::string ProjectNameOf(const std::vector<Project>& projects) {
  if (projects.size() == 1) return projects[0].name;
  std::string name;
  for (const Project& project : projects) name += (name.empty() ? "" : ", ") + project.name;
  return name;
}

}  // namespace

SiteReport BuildSite(const std::vector<fs::path>& projectPaths, const SiteOptions& options) {
  SiteReport report;
  const unsigned jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

  // The projects and their files; with several projects, each gets a folder of its own.
  std::vector<Project> projects;
  std::vector<SiteFile> files;
  for (const fs::path& path : projectPaths) {
    try {
      projects.push_back(ReadProject(path));
    } catch (const automation::Error& error) {
      report.problems.push_back(path.string() + ": " + ErrorText(error));
      continue;
    }
    Project& project = projects.back();
    report.problems.insert(report.problems.end(), project.problems.begin(), project.problems.end());
    const fs::path prefix = projectPaths.size() > 1 ? ConfinedPath(project.name) : fs::path();
    for (const ProjectFile& source : project.files) {
      SiteFile file;
      file.source = source;
      file.page = prefix / source.pagePath;
      file.page += ".html";
      file.title = (prefix / source.pagePath).generic_string();
      files.push_back(std::move(file));
    }
  }
  if (projects.empty())
    automation::Raise(automation::errors::FileNotFound, u"No project could be read");

  // Pages of one name (a folder and a project both called "A") would overwrite each other.
  std::map<std::string, size_t> pageOwners;
  for (size_t f = 0; f < files.size(); ++f) {
    if (!pageOwners.emplace(files[f].page.generic_string(), f).second) {
      report.problems.push_back(files[f].source.path.string() + ": shares its page with another file; left out");
      files[f].page.clear();
    }
  }

  std::vector<std::string> readProblems(files.size());
  ForEachInParallel(files.size(), jobs, [] { return 0; }, [&](int, size_t f) {
    SiteFile& file = files[f];
    if (file.page.empty()) return;
    try {
      file.lines = SourceLines{f, SplitAtCrLf(ReadInputFile(FromUtf8(file.source.path.string()), options.encoding)),
                               file.source.kind == SourceKind::DotNet ? VbLineLexer::Dialect::VbNet
                                                                      : VbLineLexer::Dialect::Vb6};
      file.readable = true;
    } catch (const automation::Error& error) {
      readProblems[f] = file.source.path.string() + ": " + ErrorText(error);
    }
  });
  for (const std::string& problem : readProblems)
    if (!problem.empty()) report.problems.push_back(problem);

  CrossReference index;
  for (const SiteFile& file : files)
    if (file.readable) index.AddDeclarations(file.lines);
  for (const SiteFile& file : files)
    if (file.readable) index.AddReferences(file.lines);

  // What the index and each page's section say of the declarations.
  std::vector<site::IndexFile> entries(files.size());
  for (size_t f = 0; f < files.size(); ++f) {
    entries[f].page = files[f].page;
    entries[f].title = files[f].title;
    entries[f].kind = files[f].source.kind;
  }
  std::vector<site::Target> unused;
  for (const Definition& d : index.Definitions()) {
    if (d.kind == DeclarationKind::Module) continue;
    site::DeclarationEntry entry{ToUtf8(d.name), kKindNames[static_cast<int>(d.kind)], d.line, {}};
    const std::string root = site::RootFrom(files[d.file].page);
    for (const Reference& r : d.references) {
      entry.usedIn.push_back(site::Target{files[r.file].title + ":" + std::to_string(r.line),
                                          root + site::UrlOf(files[r.file].page) + "#L" + std::to_string(r.line)});
    }
    const bool procedure =
        d.kind == DeclarationKind::Sub || d.kind == DeclarationKind::Function || d.kind == DeclarationKind::Property;
    if (procedure && d.isPublic && d.references.empty()) {
      unused.push_back(site::Target{files[d.file].title + ": " + entry.name,
                                    site::UrlOf(files[d.file].page) + "#L" + std::to_string(d.line)});
    }
    entries[d.file].declarations.push_back(std::move(entry));
  }

  std::error_code made;
  fs::create_directories(options.output, made);
  if (made) automation::Raise(automation::errors::PathNotFound, FromUtf8("Cannot make " + options.output.string() +
                                                                          ": " + made.message()));
  const std::string projectName = ProjectNameOf(projects);
  WritePage(options.output, site::kStyleSheetName, site::StyleSheet());

  // A script that fails, fails every page: found before any page is written.
  {
    automation::Ref<Convert> convert = CreateConvert();
    convert->InitializeCode(options.script);
  }
  // Each worker converts with an object of its own: objects are not shared between threads.
  std::vector<std::string> writeProblems(files.size());
  std::atomic<size_t> pages{0};
  ForEachInParallel(files.size(), jobs, [] { return CreateConvert(); },
                    [&](automation::Ref<Convert>& convert, size_t f) {
    const SiteFile& file = files[f];
    if (!file.readable) return;
    try {
      const std::string html = RenderSitePage(
          *convert, options.script, projectName, entries[f], file.lines, index,
          [&](size_t target) { return site::RootFrom(file.page) + site::UrlOf(files[target].page); },
          HasDesignerBlock(file.source.kind));
      WritePage(options.output, file.page, html);
      ++pages;
    } catch (const automation::Error& error) {
      writeProblems[f] = file.source.path.string() + ": " + ErrorText(error);
    }
  });
  for (const std::string& problem : writeProblems)
    if (!problem.empty()) report.problems.push_back(problem);

  WritePage(options.output, "index.html", site::IndexPage(projectName, entries, unused));
  report.pages = pages;
  return report;
}

}  // namespace vindral
