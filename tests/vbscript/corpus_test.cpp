// Runs every script of the corpus: scripts/<area>/<name>.vbs. A script states what it must do in
// comment lines:
//   ' expect: <text>          the next line the script logs through Test.Log
//   ' expect error: <n>       the run ends with error n ...
//   ' expect error: <n> line <l>   ... reported at line l
//   ' timeout: <ms>           the control's Timeout for this script
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestHost.h"
#include "vbscript/ScriptControl.h"

namespace {

namespace fs = std::filesystem;
using automation::Text;

struct Expectations {
  std::vector<std::string> output;
  int32_t error = 0;
  int32_t errorLine = 0;
  int32_t timeout = vbscript::ScriptControl::kDefaultTimeout;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The text after `marker` on a comment line, if the line is one.
bool Directive(const std::string& line, const std::string& marker, std::string& rest) {
  size_t at = line.find("' " + marker);
  if (at == std::string::npos) return false;
  rest = line.substr(at + marker.size() + 2);
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.pop_back();
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return true;
}

Expectations ReadExpectations(const std::string& script) {
  Expectations e;
  std::istringstream lines(script);
  std::string line, rest;
  while (std::getline(lines, line)) {
    if (Directive(line, "expect error:", rest)) {
      std::istringstream r(rest);
      std::string word;
      r >> e.error >> word >> e.errorLine;
    } else if (Directive(line, "expect:", rest)) {
      e.output.push_back(rest);
    } else if (Directive(line, "timeout:", rest)) {
      e.timeout = std::stoi(rest);
    }
  }
  return e;
}

std::vector<fs::path> CorpusScripts() {
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::recursive_directory_iterator(VBSCRIPT_CORPUS_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".vbs") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  return scripts;
}

class Corpus : public ::testing::TestWithParam<fs::path> {};

TEST_P(Corpus, RunsAsExpected) {
  const std::string script = ReadAll(GetParam());
  const Expectations expected = ReadExpectations(script);

  auto host = automation::MakeRef<vbscript::testing::TestHost>();
  int32_t error = 0;
  {
    // The control goes before the log is read: what scripts do at engine teardown counts too.
    vbscript::ScriptControl control;
    control.SetLanguage(u"VBScript");
    control.SetTimeout(expected.timeout);
    control.AddObject(u"Test", automation::Ref<automation::Object>(host));
    try {
      control.AddCode(automation::FromUtf8(script));
    } catch (const automation::Error& e) {
      error = e.Number();
      EXPECT_EQ(e.Line(), control.LastError().line);
      if (expected.errorLine) {
        EXPECT_EQ(e.Line(), expected.errorLine) << automation::ToUtf8(e.LineText());
      }
      if (error != expected.error)
        ADD_FAILURE() << "unexpected error " << e.Number() << " " << automation::ToUtf8(e.Description())
                      << " at line " << e.Line() << ": " << automation::ToUtf8(e.LineText());
    }
  }
  EXPECT_EQ(error, expected.error);

  std::vector<std::string> output;
  for (const Text& line : host->log) output.push_back(automation::ToUtf8(line));
  EXPECT_EQ(output, expected.output);
}

std::string CaseName(const ::testing::TestParamInfo<fs::path>& info) {
  std::string name = info.param.parent_path().filename().string() + "_" + info.param.stem().string();
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Corpus, ::testing::ValuesIn(CorpusScripts()), CaseName);

}  // namespace
