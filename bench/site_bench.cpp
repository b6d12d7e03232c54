// The site of a generated VB6 project of 400 files and about 12 MB (modules that call each
// other's procedures, forms with designer blocks), built with all cores and with one. Wall time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "vindral/Site.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 400;
// A lower bound: the procedure under way is finished, so files end slightly above it. 400 times
// 30000 bytes gives the 12 MB.
constexpr size_t kBytesPerFile = 30000;

// Definitions and calls both take their names from here, so that calls match: file 12, procedure 3
// is Proc12_3.
std::string ProcedureName(int file, int n) { return "Proc" + std::to_string(file) + "_" + std::to_string(n); }

// Writes the project once per process; returns its .vbp.
fs::path GenerateProject(const fs::path& folder) {
  // The fixed seed makes the project the same on each run.
  std::mt19937 random(42);
  fs::create_directories(folder / "Modules");
  fs::create_directories(folder / "Forms");
  std::ofstream vbp(folder / "Big.vbp", std::ios::binary);
  vbp << "Type=Exe\r\nName=\"Big\"\r\n";
  for (int f = 0; f < kFiles; ++f) {
    // Files 0, 10, 20 and so on up to 390 become forms: 40 forms and 360 modules.
    const bool form = f % 10 == 0;
    const std::string name = (form ? "Form" : "Module") + std::to_string(f);
    // The project file lists Windows-style paths with backslashes; the file itself is created
    // below through path joins.
    const std::string relative = form ? "Forms\\" + name + ".frm" : "Modules\\" + name + ".bas";
    vbp << (form ? "Form=" + relative : "Module=" + name + "; " + relative) << "\r\n";
    std::string text;
    if (form) {
      text += "VERSION 5.00\r\nBegin VB.Form " + name + "\r\n   Caption = \"" + name +
              "\"\r\n   Begin VB.CommandButton cmdGo\r\n      Caption = \"&Go\"\r\n   End\r\nEnd\r\n";
    }
    text += "Attribute VB_Name = \"" + name + "\"\r\nOption Explicit\r\n\r\nPublic Const LIMIT" + std::to_string(f) +
            " As Long = 100\r\n\r\n";
    for (int n = 0; text.size() < kBytesPerFile; ++n) {
      text += "' " + ProcedureName(f, n) + ": it's called from elsewhere\r\n";
      text += "Public Function " + ProcedureName(f, n) + "(ByVal Count As Long, Optional Name As String = \"x\") As Long\r\n";
      text += "    Dim i As Long, s As String\r\n";
      for (int k = 0; k < 6; ++k) {
        // The callee may lie in any file, including this one. Its number stays below 4, and a
        // procedure takes little more than 1 KB, so a 30000-byte file defines it.
        const int other = static_cast<int>(random() % kFiles);
        text += "    For i = 1 To Count ' step " + std::to_string(k) + "\r\n";
        text += "        s = s & Left$(\"" + name + "\", 3) & " + ProcedureName(other, static_cast<int>(random() % 4)) +
                "(i, \"a \"\"b\"\"\")\r\n";
        text += "        If i > LIMIT" + std::to_string(f) + " Then Exit For\r\n";
        text += "    Next i\r\n";
      }
      text += "    " + ProcedureName(f, n) + " = Len(s)\r\nEnd Function\r\n\r\n";
    }
    std::ofstream(folder / (form ? "Forms" : "Modules") / (name + (form ? ".frm" : ".bas")), std::ios::binary)
        << text;
  }
  return folder / "Big.vbp";
}

// Must stay declared before cleanup: statics are destroyed in reverse order, and the destructor of
// cleanup still reads this path.
fs::path generatedFolder;  // removed at exit

const fs::path& Project() {
  static const fs::path project = [] {
    generatedFolder = fs::temp_directory_path() / ("codetint-site-bench-" + std::to_string(::getpid()));
    return GenerateProject(generatedFolder / "project");
  }();
  return project;
}

void BM_Site(benchmark::State& state) {
  // Generates the project before the timing loop starts, so writing it is not measured.
  const fs::path project = Project();
  vindral::SiteOptions options;
  // Two levels above Big.vbp is the generated folder, so the site is removed along with the
  // project.
  options.output = project.parent_path().parent_path() / "site";
  options.jobs = static_cast<unsigned>(state.range(0));
  size_t pages = 0;
  for (auto _ : state) pages = vindral::BuildSite({project}, options).pages;
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["jobs"] = static_cast<double>(options.jobs);
}
// Real time is needed because the building threads' work would not show in the main thread's CPU
// time.
BENCHMARK(BM_Site)->Arg(static_cast<int>(std::thread::hardware_concurrency()))->Arg(1)->Unit(benchmark::kMillisecond)
    ->UseRealTime()->Iterations(3);

// Leaves nothing behind in the temporary folder.
struct Cleanup {
  ~Cleanup() {
    // The error_code overload keeps a failed removal from throwing out of a destructor at exit.
    std::error_code ignored;
    if (!generatedFolder.empty()) fs::remove_all(generatedFolder, ignored);
  }
} cleanup;

}  // namespace

BENCHMARK_MAIN();
