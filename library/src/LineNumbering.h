#pragma once
// The number in front of each line: CodeLineNumber, the number right-aligned with no-break spaces
// to the width of the last line's number, one no-break space, CodeEndTag. Put() writes the next
// number and counts on; the text is kept ready, so a line costs a copy and an increment.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "CharacterScan.h"
#include "CodeWriter.h"
#include "automation/Text.h"

namespace vindral {

class LineNumbering {
 public:
  // Numbers from `firstLine` (for a piece of a text, its first line's number in the whole).
  LineNumbering(automation::TextView codeLineNumber, automation::TextView codeEndTag, size_t lastLine,
                size_t firstLine = 1) {
    size_t width = 1;
    for (size_t n = std::max(lastLine, firstLine - 1); n >= 10; n /= 10) ++width;
    piece_.assign(codeLineNumber);
    digits_ = piece_.size();
    width_ = width;
    piece_.append(width, kNoBreakSpace);
    // The number before the first, which Put() counts on from.
    size_t at = piece_.size();
    size_t before = firstLine - 1;
    do {
      piece_[--at] = static_cast<char16_t>(u'0' + before % 10);
      before /= 10;
    } while (before != 0);
    piece_ += kNoBreakSpace;
    piece_.append(codeEndTag);
    size_ = piece_.size();
    piece_.append(scan::kCopyOverrun, u'\0');  // for padded copies
    hasCr_ = piece_.find(u'\r') != automation::Text::npos;
  }

  // Units Put() writes.
  size_t Size() const noexcept { return size_; }
  // Whether the piece holds a CR (the writer must then scan it for line ends).
  bool HoldsCr() const noexcept { return hasCr_; }
  // The next line's number, with a padded copy at `d`; returns the end.
  char16_t* Put(char16_t* d) noexcept {
    Advance();
    return scan::BaselineScan::CopyUnitsPadded(d, piece_.data(), size_);
  }
  void Write(CodeWriter& out) {
    Advance();
    out.Write(automation::TextView(piece_.data(), size_));
  }

 private:
  static constexpr char16_t kNoBreakSpace = 160;

  void Advance() noexcept {
    char16_t* const first = piece_.data() + digits_;
    for (size_t at = width_; at-- > 0;) {
      char16_t& d = first[at];
      if (d == kNoBreakSpace) {
        d = u'1';
        return;
      }
      if (d != u'9') {
        ++d;
        return;
      }
      d = u'0';
    }
  }

  automation::Text piece_;
  size_t digits_ = 0;  // where the number's columns start
  size_t width_ = 1;
  size_t size_ = 0;
  bool hasCr_ = false;
};

// The number of the last line of `text` as the colorizer numbers lines: the lines between CR LF,
// without the empty remainder after a final CR LF.
inline size_t LastLineNumber(automation::TextView text) noexcept {
  size_t lines = 0;
  size_t lineStart = 0;
  for (size_t at = text.find(u'\r'); at != automation::TextView::npos; at = text.find(u'\r', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] == u'\n') {
      ++lines;
      lineStart = at + 2;
      ++at;
    }
  }
  return lines + (lineStart < text.size() ? 1 : 0);
}

}  // namespace vindral
