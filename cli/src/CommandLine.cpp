#include "CommandLine.h"

#include <string_view>

namespace codetint {

const char* const kUsage =
    "Usage: codetint [options] FILE...\n"
    "Colorizes Visual Basic source (.frm, .bas, .cls, .ctl, .vb) as HTML or BBCode.\n"
    "FILE \"-\" reads standard input.\n"
    "\n"
    "  -s, --script NAME      conversion script from the Scripts folder (default HTML.vbs)\n"
    "  -o, --output FILE      write the result to FILE (default: standard output)\n"
    "  -d, --output-dir DIR   one output per input in DIR: NAME.htm, or NAME.txt for BBCode\n"
    "  -t, --tab TEXT         text that replaces each tab (default four no-break spaces)\n"
    "      --font NAME        font family handed to the script (default none)\n"
    "      --separator        draw a line before each procedure\n"
    "      --no-separator     draw none, whatever the script chose\n"
    "      --line-numbers     number every line\n"
    "  -e, --encoding NAME    code page of inputs without a byte-order mark, e.g. windows-1251\n"
    "                         (default: UTF-8 where the bytes are UTF-8, else windows-1252)\n"
    "      --output-encoding NAME\n"
    "                         code page of the output (default UTF-8); characters it lacks\n"
    "                         are written as &#N;\n"
    "      --site OUT         publish the inputs (folders, .vbp, .vbproj or .sln projects)\n"
    "                         as a cross-linked site in OUT (default script HTML Document.vbs)\n"
    "  -j, --jobs N           workers: inputs converted at once, or for --site (default: one\n"
    "                         per core; 1 converts one input after the other on one thread)\n"
    "      --list-scripts     list the conversion scripts and exit\n"
    "      --help             show this help and exit\n"
    "      --version          show the version and exit\n";

namespace {

struct ValueOption {
  char shortName;
  std::string_view longName;
  std::optional<std::string> Options::*optionalTarget;
  std::string Options::*target;
};

constexpr ValueOption kValueOptions[] = {
    {'s', "script", nullptr, &Options::script},
    {'o', "output", &Options::output, nullptr},
    {'d', "output-dir", &Options::outputDir, nullptr},
    {'t', "tab", nullptr, &Options::tab},
    {0, "font", nullptr, &Options::font},
    {'e', "encoding", nullptr, &Options::encoding},
    {0, "output-encoding", nullptr, &Options::outputEncoding},
    {0, "site", &Options::site, nullptr},
    {'j', "jobs", nullptr, &Options::jobsText},
};

void Store(Options& options, const ValueOption& option, std::string value) {
  if (option.longName == "script") options.scriptGiven = true;
  if (option.target) {
    options.*option.target = std::move(value);
  } else {
    options.*option.optionalTarget = std::move(value);
  }
}

bool SetFlag(Options& options, std::string_view name) {
  if (name == "separator") {
    options.separator = true;
  } else if (name == "no-separator") {
    options.separator = false;
  } else if (name == "line-numbers") {
    options.lineNumbers = true;
  } else if (name == "list-scripts") {
    options.listScripts = true;
  } else if (name == "help") {
    options.help = true;
  } else if (name == "version") {
    options.version = true;
  } else {
    return false;
  }
  return true;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  Options Run() {
    bool optionsEnded = false;
    for (index_ = 0; index_ < arguments_.size(); ++index_) {
      const std::string& argument = arguments_[index_];
      if (optionsEnded || argument == "-" || !argument.starts_with('-')) {
        options_.inputs.push_back(argument);
      } else if (argument == "--") {
        optionsEnded = true;
      } else if (argument.starts_with("--")) {
        ReadLong(std::string_view(argument).substr(2));
      } else {
        ReadShort(argument);
      }
    }
    Check();
    return options_;
  }

 private:
  void ReadLong(std::string_view body) {
    const size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    for (const ValueOption& option : kValueOptions) {
      if (option.longName != name) continue;
      Store(options_, option, equals == std::string_view::npos ? NextValue("--" + std::string(name))
                                                               : std::string(body.substr(equals + 1)));
      return;
    }
    if (equals == std::string_view::npos && SetFlag(options_, name)) return;
    throw UsageError("unknown option --" + std::string(name));
  }

  // "-s NAME" or "-sNAME".
  void ReadShort(const std::string& argument) {
    for (const ValueOption& option : kValueOptions) {
      if (option.shortName == 0 || argument[1] != option.shortName) continue;
      Store(options_, option, argument.size() > 2 ? argument.substr(2) : NextValue(argument.substr(0, 2)));
      return;
    }
    throw UsageError("unknown option " + argument);
  }

  std::string NextValue(const std::string& option) {
    if (index_ + 1 >= arguments_.size()) throw UsageError("option " + option + " needs a value");
    return arguments_[++index_];
  }

  void Check() {
    if (options_.help || options_.version || options_.listScripts) return;
    if (!options_.jobsText.empty()) {
      const std::string& text = options_.jobsText;
      const bool digits = text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
      options_.jobs = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
      if (options_.jobs == 0) throw UsageError("-j needs a number of workers from 1 to 9999");
    }
    if (options_.site) {
      if (options_.inputs.empty()) throw UsageError("--site needs a project, solution or folder");
      if (options_.output || options_.outputDir) throw UsageError("--site writes its own files; drop -o and -d");
      return;
    }
    if (options_.inputs.empty()) throw UsageError("no input file");
    if (options_.output && options_.outputDir) throw UsageError("--output and --output-dir exclude each other");
    if (options_.output && options_.inputs.size() > 1) {
      throw UsageError("--output takes one input; use --output-dir for several");
    }
    size_t standardInputs = 0;
    for (const std::string& input : options_.inputs) standardInputs += input == "-";
    if (standardInputs > 1) throw UsageError("standard input can be read only once");
  }

  const std::vector<std::string>& arguments_;
  size_t index_ = 0;
  Options options_;
};

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).Run(); }

}  // namespace codetint
