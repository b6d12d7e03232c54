// Running out of memory is a numbered error like any other: a message, status 1, nothing written;
// a file converted as it is read needs no room for its whole text.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "codetint_runner.h"

namespace codetint_test {
namespace {

// GCC's spelling, then clang's.
#if defined(__SANITIZE_ADDRESS__)
#define CODETINT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CODETINT_TEST_ASAN 1
#endif
#endif
#ifdef CODETINT_TEST_ASAN
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(CodetintMemory, InputTooLargeForTheAddressSpaceIsError7) {
  // AddressSanitizer reserves far more address space than any limit the test could set.
  if (kAddressSanitizer) GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
  std::string pattern = (fs::temp_directory_path() / "codetint-memory-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern, bin = root / "bin", work = root / "work";
  CopyProgramFolder(CODETINT_BIN_DIR, bin);
  fs::create_directories(work);
  WriteAll(bin / "Resources" / "Keywords.vbs", "Convert.AddKeyWord \"Dim\"\r\n");
  WriteAll(bin / "Scripts" / "Test.vbs", "Convert.CodeBlue = \"<b>\" : Convert.CodeEndTag = \"</b>\"\r\n");
  // As UTF-16 text alone the input needs more than the whole limit.
  std::string line = "Dim x ' <a> & b\r\n", source;
  source.reserve(96u << 20);
  while (source.size() < (96u << 20)) source += line;
  WriteAll(work / "Big.bas", source);

  // Read whole and decoded on many threads, or a stretch at a time on one (then held whole for
  // line numbers, which are as wide as the last one): out of memory. Converted as it is read, on
  // one thread, the text is never held whole, and the same file converts within the limit.
  struct Case {
    std::vector<std::string> args;
    bool fits;
  };
  const Case cases[] = {{{}, false}, {{"-j", "1", "--line-numbers"}, false}, {{"-j", "1"}, true}};
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* arg : {"-s", "Test.vbs", "-o", "out.htm", "Big.bas"}) args.push_back(arg);
    const Result result = RunProgram(bin / "codetint", args, work, {}, [] {
      const rlimit limit{160u << 20, 160u << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    const std::string name = c.args.empty() ? "all cores" : c.args.back();
    if (c.fits) {
      EXPECT_EQ(result.status, 0) << name << ": " << result.err;
      EXPECT_GT(fs::file_size(work / "out.htm"), source.size()) << name;
    } else {
      EXPECT_EQ(result.status, 1) << name;
      EXPECT_EQ(result.err, "codetint: Big.bas: Out of memory (error 7)\n") << name;
      EXPECT_FALSE(fs::exists(work / "out.htm")) << name;
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace codetint_test
