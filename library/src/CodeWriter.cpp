#include "CodeWriter.h"

namespace vindral {

using automation::TextView;

namespace {
constexpr char16_t kCr = 13;
constexpr char16_t kLf = 10;
constexpr char16_t kCrLf[] = {kCr, kLf};
}  // namespace

void CodeWriter::WriteScanned(TextView text) {
  if (text.empty()) return;
  if (pendingCr_) {
    pendingCr_ = false;
    if (text.front() == kLf) out_.Append(lineBreak_);
    out_.Append(TextView(kCrLf, 1));
  }
  // A CR at the very end may pair with the next write: hold it back.
  const bool holdCr = text.back() == kCr;
  if (holdCr) text.remove_suffix(1);
  size_t runStart = 0;
  for (size_t at = text.find(kCr); at != TextView::npos; at = text.find(kCr, at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == kLf) {
      out_.Append(text.substr(runStart, at - runStart));
      out_.Append(lineBreak_);
      runStart = at;
    }
  }
  out_.Append(text.substr(runStart));
  pendingCr_ = holdCr;
}

void CodeWriter::WriteLineEnd() {
  if (lineBreak_.empty()) {
    out_.Append(TextView(kCrLf, 2));
    return;
  }
  if (pendingCr_) {
    pendingCr_ = false;
    out_.Append(TextView(kCrLf, 1));
  }
  out_.Append(lineBreak_);
  out_.Append(TextView(kCrLf, 2));
}

void CodeWriter::WriteLineEnds(size_t count) {
  if (count == 0) return;
  WriteLineEnd();  // after a CR held back
  // The rest in batches: one builder call per batch, as few pages in flight as line by line.
  constexpr size_t kBatch = 4096;
  const size_t size = DirectLineEndSize();
  for (size_t left = count - 1; left;) {
    const size_t lines = left < kBatch ? left : kBatch;
    char16_t* d = out_.AppendRoom(lines * size);
    for (size_t i = 0; i < lines; ++i, d += size) std::char_traits<char16_t>::copy(d, lineEnd_.data(), size);
    out_.CommitAppend(lines * size);
    left -= lines;
  }
}

void CodeWriter::Finish() {
  if (pendingCr_) out_.Append(TextView(kCrLf, 1));
  pendingCr_ = false;
}

}  // namespace vindral
