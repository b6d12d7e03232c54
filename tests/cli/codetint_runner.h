#pragma once
// Runs a codetint program in a child process with files for its standard streams.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace codetint_test {

namespace fs = std::filesystem;

struct Result {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A private copy of the program folder: codetint and the library from `shippedBin`, and empty
// Scripts and Resources folders for the test's own scripts.
inline void CopyProgramFolder(const fs::path& shippedBin, const fs::path& bin) {
  fs::create_directories(bin / "Scripts");
  fs::create_directories(bin / "Resources");
  for (const auto& entry : fs::directory_iterator(shippedBin)) {
    const std::string name = entry.path().filename().string();
    if (name == "codetint" || name.find(".so") != std::string::npos) fs::copy(entry.path(), bin / name);
  }
}

// Runs `program` with `arguments` in `workingFolder`; `input` is its standard input. `beforeExec`
// runs in the child (resource limits, dropping privileges).
inline Result RunProgram(const fs::path& program, const std::vector<std::string>& arguments,
                         const fs::path& workingFolder, const std::string& input = {},
                         const std::function<void()>& beforeExec = {}) {
  const fs::path streams = fs::temp_directory_path() / ("codetint-streams-" + std::to_string(::getpid()));
  fs::create_directories(streams);
  WriteAll(streams / "in", input);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open((streams / "in").c_str(), O_RDONLY);
    const int out = ::open((streams / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = ::open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || err < 0 || ::chdir(workingFolder.c_str()) != 0) ::_exit(125);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (beforeExec) beforeExec();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(126);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadAll(streams / "out");
  result.err = ReadAll(streams / "err");
  fs::remove_all(streams);
  return result;
}

}  // namespace codetint_test
