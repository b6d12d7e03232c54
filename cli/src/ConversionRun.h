#pragma once
// One codetint run: every input through the conversion object, as the program's Convert button does.
#include <string>

#include "CommandLine.h"
#include "automation/Error.h"
#include "automation/Ref.h"
#include "vindral/Convert.h"
#include "vindral/OutputFile.h"

namespace codetint {

class ConversionRun {
 public:
  explicit ConversionRun(const Options& options);
  // Converts every input, reporting each failure on standard error; the exit status.
  int Run();

 private:
  // Several inputs at once, each worker with its own conversion object; outputs and messages in
  // the order of the inputs.
  int RunInParallel(size_t jobs);
  // Whether two inputs would write one output file: then they run one after the other.
  bool OutputsMayCollide() const;
  // Steps 1 to 6 for one input; failures raise.
  void ConvertInput(const std::string& input);
  // Writes a document to standard output (or where it is held back for its turn).
  void Deliver(automation::TextView document);
  automation::Text OutputPathFor(const std::string& input) const;
  void RefuseEarlierOutput(automation::TextView outputPath) const;

  const Options& options_;
  const vindral::OutputEncoding encoding_;
  automation::Ref<vindral::Convert> convert_;
  vindral::FileSet inputFiles_;
  vindral::FileSet writtenFiles_;
  std::string* standardOutput_ = nullptr;  // where standard output goes when held back for its turn
  bool noThreads_ = false;                 // no worker thread could be started
};

// Writes "codetint: FILE: message (error N)", with the script file and line where the error has them.
void ReportError(const std::string& file, const automation::Error& error);
void ReportMessage(const std::string& file, const std::string& message);
// The lines they write.
std::string ErrorLine(const std::string& file, const automation::Error& error);
std::string MessageLine(const std::string& file, const std::string& message);

// Writes all of `bytes` to standard output; 57 when that fails.
void WriteStandardOutput(std::string_view bytes);

}  // namespace codetint
