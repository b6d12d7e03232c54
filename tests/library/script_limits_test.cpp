// Scripts that run scripts again through the conversion object share the engine's limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileHelpers.h"
#include "ScriptHost.h"
#include "automation/Error.h"
#include "vindral/Convert.h"

namespace {

namespace fs = std::filesystem;
using automation::Error;
using automation::Text;

class ScriptLimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("codetint-limits-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Resources");
    std::ofstream(root_ / "Resources" / "Keywords.vbs") << "Convert.AddKeyWord \"Dim\"\r\n";
    convert_ = vindral::CreateConvertIn(vindral::files::ValidPath(automation::FromUtf8(root_.string())));
  }
  void TearDown() override { fs::remove_all(root_); }

  int32_t ErrorOf(const Text& code) {
    try {
      convert_->RunScript(code);
    } catch (const Error& e) {
      return e.Number();
    }
    return 0;
  }

  fs::path root_;
  automation::Ref<vindral::Convert> convert_;
};

TEST_F(ScriptLimitsTest, RunScriptCallingItselfEndsWithError28) {
  // The script's text lives in a member, the one thing that outlasts each run's engine.
  EXPECT_EQ(ErrorOf(u"Convert.CodeLine = \"Convert.RunScript Convert.CodeLine\" : Convert.RunScript Convert.CodeLine"),
            28);
  // The object still works afterwards.
  EXPECT_EQ(ErrorOf(u"Convert.CodeBlue = \"[K]\""), 0);
  EXPECT_EQ(convert_->CodeBlue(), u"[K]");
}

}  // namespace
