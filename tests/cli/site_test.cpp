// codetint --site from the shell: the exit status and messages a user sees.
#include <gtest/gtest.h>

#include "codetint_runner.h"

namespace codetint_test {
namespace {

// Runs the shipped codetint program with --site and checks its exit status, error text and written
// pages. SiteTest gives each test a new scratch folder that serves as the program's working
// directory, so relative names such as P.vbp and out resolve there. The folder is removed after
// the test.
const fs::path kShippedBin = CODETINT_BIN_DIR;
const fs::path kProjects = fs::path(CODETINT_FIXTURES_DIR) / "projects";

class SiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "codetint-site-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern names the real folder only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    work_ = pattern;
  }
  void TearDown() override { fs::remove_all(work_); }
  Result Run(const std::vector<std::string>& arguments) const {
    return RunProgram(kShippedBin / "codetint", arguments, work_);
  }
  fs::path work_;
};

TEST_F(SiteTest, PublishesProjectsAndSolutions) {
  const Result vb6 = Run({"--site", "vb6", "-j", "2", (kProjects / "vb6" / "Project1.vbp").string()});
  EXPECT_EQ(vb6.status, 0) << vb6.err;
  EXPECT_EQ(vb6.err, "");
  EXPECT_TRUE(fs::is_regular_file(work_ / "vb6" / "Forms" / "Main.frm.html"));
  const Result dotnet = Run({"--site", "net", (kProjects / "dotnet" / "Shop.sln").string()});
  EXPECT_EQ(dotnet.status, 0) << dotnet.err;
  const std::string program = ReadAll(work_ / "net" / "Shop" / "Program.vb.html");
  // The page lies in net/Shop, so the link climbs to net and comes back down to
  // net/Shop/Models/Cart.vb.html.
  EXPECT_NE(program.find("href=\"../Shop/Models/Cart.vb.html#L1\">Cart</a>"), std::string::npos) << program;
}

TEST_F(SiteTest, MissingFilesAreReportedWithStatus1) {
  // Module1.bas is listed but not written: the run must report it and still publish A.bas and the
  // index.
  WriteAll(work_ / "P.vbp", "Module=A; A.bas\r\nModule=Module1; Module1.bas\r\n");
  WriteAll(work_ / "A.bas", "Attribute VB_Name = \"A\"\r\n");
  const Result result = Run({"--site", "out", "P.vbp"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "codetint: P.vbp: Module1.bas: file not found\n");
  EXPECT_TRUE(fs::is_regular_file(work_ / "out" / "A.bas.html"));
  EXPECT_TRUE(fs::is_regular_file(work_ / "out" / "index.html"));
}

TEST_F(SiteTest, BadUsageExitsWithStatus2) {
  // P.vbp and Module1.bas do not exist here either, yet usage errors must win with status 2, not
  // 1.
  const std::vector<std::vector<std::string>> cases = {
      {"--site", "out"},
      {"-j", "12345", "Module1.bas"},
      {"--site", "out", "-j", "many", "P.vbp"},
      {"--site", "out", "-j", "0", "P.vbp"},
      {"--site", "out", "-o", "x.htm", "P.vbp"},
  };
  for (const auto& arguments : cases) {
    const Result result = Run(arguments);
    EXPECT_EQ(result.status, 2) << arguments.back();
    // Searching backwards from position 0 can match only there, so this tests the prefix.
    EXPECT_EQ(result.err.rfind("codetint: ", 0), 0u) << result.err;
  }
  EXPECT_FALSE(fs::exists(work_ / "out"));
}

}  // namespace
}  // namespace codetint_test
