#include "ConversionRun.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <thread>
#include <new>

#include "automation/CodePage.h"
#include "automation/TextCase.h"
#include "vindral/InputText.h"
#include "vindral/Library.h"
#include "vindral/OutputFile.h"

namespace codetint {

using automation::Error;
using automation::FromUtf8;
using automation::Text;
using automation::TextView;
using automation::ToUtf8;

namespace {

constexpr std::string_view kStandardStream = "-";

bool HasSourceExtension(vindral::Convert& convert, const std::string& path) {
  return vindral::IsSourceExtension(convert.GetFileName(automation::Variant(FromUtf8(path)), u"."));
}

std::string ReadStandardInput() {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) automation::Raise(automation::errors::DeviceIOError, u"Cannot read standard input");
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(count));
  }
}

// The file-name part of a path, after its last "/" or "\".
std::string BaseName(const std::string& path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

}  // namespace

ConversionRun::ConversionRun(const Options& options) : options_(options), encoding_(options.outputEncoding) {
  for (const std::string& input : options_.inputs) {
    if (input != kStandardStream) inputFiles_.Add(FromUtf8(input));
  }
}

int ConversionRun::Run() {
  const size_t jobs = options_.jobs ? options_.jobs : std::max(1u, std::thread::hardware_concurrency());
  vindral::SetConversionThreads(jobs);
  if (jobs > 1 && !noThreads_ && options_.inputs.size() > 1 && !OutputsMayCollide()) return RunInParallel(jobs);
  try {
    convert_ = vindral::CreateConvert();
  } catch (const Error& error) {
    ReportError("cannot start the conversion library", error);
    return 1;
  }
  int status = 0;
  for (const std::string& input : options_.inputs) {
    try {
      ConvertInput(input);
    } catch (const Error& error) {
      ReportError(input, error);
      status = 1;
    } catch (const std::bad_alloc&) {
      ReportError(input, Error(automation::errors::OutOfMemory));
      status = 1;
    } catch (const std::exception& error) {
      ReportMessage(input, error.what());
      status = 1;
    }
  }
  return status;
}

void ConversionRun::ConvertInput(const std::string& input) {
  vindral::Convert& convert = *convert_;
  const bool isFile = input != kStandardStream;
  if (isFile && !HasSourceExtension(convert, input)) {
    throw std::runtime_error("Not a valid file extension");
  }
  if (isFile) {
    // Read as it is converted, unless the script reads it first.
    convert.DeferInputFile(FromUtf8(input), options_.encoding);
  } else {
    auto builder = automation::MakeRef<vindral::StringBuilder>();
    convert.SetStringInput(builder);
    vindral::AppendInputText(*builder, ReadStandardInput(), options_.encoding, u"standard input");
  }
  convert.SetFileName(isFile ? FromUtf8(input) : Text(u"Input"));
  convert.Font()->SetName(FromUtf8(options_.font));
  convert.SetTabReplacement(FromUtf8(options_.tab));
  convert.InitializeCode(FromUtf8(options_.script));
  if (options_.separator) convert.SetSeperator(*options_.separator);
  if (options_.lineNumbers) convert.SetLineNumbers(true);
  const Text outputPath = OutputPathFor(input);
  if (!outputPath.empty()) RefuseEarlierOutput(outputPath);
  if (!outputPath.empty() && vindral::IsReplacedAtomically(outputPath)) {
    // Straight into the file as it is converted; a failure on the way leaves the old file whole.
    vindral::WriteFileAtomically(
        outputPath,
        [&](const vindral::ByteWriter& write, const vindral::ByteGatherer& gather) {
          convert.ConvertCodeTo(encoding_, write, &gather);
        },
        inputFiles_);
    writtenFiles_.Add(outputPath);
    return;
  }
  // Standard output, a pipe or a device cannot take back half a document: it gets the whole one
  // or nothing.
  convert.ConvertCode();
  if (!convert.StringOutput()) automation::Raise(automation::errors::ObjectVariableNotSet);
  if (outputPath.empty()) return Deliver(convert.StringOutput()->View());
  vindral::WriteOutputFile(outputPath, convert.StringOutput()->View(), inputFiles_, encoding_);
  writtenFiles_.Add(outputPath);
}

void ConversionRun::Deliver(TextView document) {
  if (standardOutput_) {
    encoding_.Encode(document, [this](std::string_view bytes) { standardOutput_->append(bytes); });
    return;
  }
  encoding_.Encode(document, WriteStandardOutput);
}

// Empty for standard output.
Text ConversionRun::OutputPathFor(const std::string& input) const {
  if (options_.output) return *options_.output == kStandardStream ? Text() : FromUtf8(*options_.output);
  if (!options_.outputDir) return {};
  const bool bbcode = automation::FindNoCase(FromUtf8(options_.script), u"BBCode") != Text::npos;
  const std::string name = input == kStandardStream ? "Input" : BaseName(input);
  std::string folder = *options_.outputDir;
  if (!folder.ends_with('/')) folder += '/';
  return FromUtf8(folder + name + (bbcode ? ".txt" : ".htm"));
}

// Inputs with the same file name from different folders would share one output in --output-dir.
void ConversionRun::RefuseEarlierOutput(TextView outputPath) const {
  if (writtenFiles_.Holds(outputPath)) {
    automation::Raise(automation::errors::FileAlreadyExists,
                      u"Output already written by an earlier input: " + Text(outputPath));
  }
}

void ReportError(const std::string& file, const Error& error) { std::cerr << ErrorLine(file, error) << std::flush; }

std::string ErrorLine(const std::string& file, const Error& error) {
  std::string message;
  if (!error.File().empty()) {
    message += ToUtf8(error.File());
    if (error.Line() > 0) message += ", line " + std::to_string(error.Line());
    message += ": ";
  }
  message += ToUtf8(error.Description()) + " (error " + std::to_string(error.Number()) + ")";
  return MessageLine(file, message);
}

void ReportMessage(const std::string& file, const std::string& message) {
  std::cerr << MessageLine(file, message) << std::flush;
}

std::string MessageLine(const std::string& file, const std::string& message) {
  return "codetint: " + file + ": " + message + "\n";
}

void WriteStandardOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) automation::Raise(automation::errors::DeviceIOError, u"Cannot write standard output");
    bytes.remove_prefix(static_cast<size_t>(count));
  }
}

}  // namespace codetint
