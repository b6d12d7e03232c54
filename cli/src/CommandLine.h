#pragma once
// The options of one codetint run, read from its arguments.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace codetint {

struct Options {
  std::vector<std::string> inputs;  // paths as given; "-" is standard input
  std::string script = "HTML.vbs";
  std::optional<std::string> output;     // a file, or "-" for standard output
  std::optional<std::string> outputDir;  // one output per input, named after it
  std::string tab = "\u00A0\u00A0\u00A0\u00A0";
  std::string font;
  std::optional<bool> separator;  // set after the script ran, when given
  bool lineNumbers = false;       // number the lines (set after the script ran)
  std::string encoding;           // of the inputs; empty: found from the bytes
  std::string outputEncoding;     // empty: UTF-8
  bool scriptGiven = false;       // -s was given (a site's default script is another)
  std::optional<std::string> site;  // publish the inputs, projects, as a site in this folder
  std::string jobsText;
  unsigned jobs = 0;  // workers; 0: one per core
  bool listScripts = false;
  bool help = false;
  bool version = false;
};

// A command line that cannot be run as given; exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options ParseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;

}  // namespace codetint
