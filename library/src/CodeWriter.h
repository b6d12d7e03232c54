#pragma once
// Where the colorizer writes the code: a builder, with an optional text put in front of every CR LF
// of what is written (pairs that straddle two writes included). The inserted text is not searched.
#include "automation/Text.h"
#include "vindral/StringBuilder.h"

namespace vindral {

class CodeWriter {
 public:
  CodeWriter(StringBuilder& out, automation::TextView lineBreak)
      : out_(out), lineBreak_(lineBreak), lineEnd_(automation::Text(lineBreak) + u"\r\n") {
    lineEnd_.append(kPadding, u'\0');
  }
  CodeWriter(const CodeWriter&) = delete;
  CodeWriter& operator=(const CodeWriter&) = delete;

  void Write(automation::TextView text) {
    if (lineBreak_.empty()) {
      out_.Append(text);
      return;
    }
    WriteScanned(text);
  }
  // True when pieces free of CR may go straight to the builder: no pair can form with them.
  bool AcceptsDirect() const noexcept { return !pendingCr_; }
  // Writes a piece that holds no CR, while AcceptsDirect().
  void WriteDirect(automation::TextView text) { out_.Append(text); }
  // Room for `units` units, while AcceptsDirect(); Commit takes in those written, free of CR.
  char16_t* Room(size_t units) { return out_.AppendRoom(units); }
  void Commit(size_t units) { out_.CommitAppend(units); }
  // Writes a CR LF known to be one (the join between two lines).
  void WriteLineEnd();
  // WriteLineEnd `count` times: the joins of a run of empty lines.
  void WriteLineEnds(size_t count);
  // What WriteLineEnd writes while AcceptsDirect(), followed by kPadding readable units.
  static constexpr size_t kPadding = 32;
  const char16_t* DirectLineEnd() const noexcept { return lineEnd_.data(); }
  size_t DirectLineEndSize() const noexcept { return lineEnd_.size() - kPadding; }
  // Writes a CR held back from the last write; call once after the last write.
  void Finish();

 private:
  void WriteScanned(automation::TextView text);

  StringBuilder& out_;
  automation::TextView lineBreak_;
  automation::Text lineEnd_;  // lineBreak_, CR LF, kPadding zeros
  bool pendingCr_ = false;  // the last written character is a CR that is not yet in the builder
};

}  // namespace vindral
