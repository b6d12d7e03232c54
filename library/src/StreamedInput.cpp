#include "StreamedInput.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "LargeMemory.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "automation/Interruption.h"

namespace vindral {

namespace {

namespace errors = automation::errors;

// As files::ReadBytes: a larger file does not fit in memory as one piece of text.
constexpr size_t kLargestFile = INT32_MAX;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Where the stretch p[begin, filled) ends when more of the file follows: before the last byte that
// starts a character and is not the LF of a CR LF, so that a stretch splits no UTF-8 sequence and
// no line end, and is checked and decoded on its own as within the whole. Only a run of
// continuation bytes has no such place; as no UTF-8 holds four in a row, such a stretch is no
// UTF-8 on its own as the file is not, and it takes the whole buffer.
size_t StretchEnd(const unsigned char* p, size_t begin, size_t filled) {
  for (size_t k = filled - 1; k > begin; --k) {
    if (!IsContinuation(p[k]) && !(p[k] == '\n' && p[k - 1] == '\r')) return k;
  }
  return filled;
}

// The builder's spare storage the stretches are decoded into, made at the first need for about the
// file's size: its units are its bytes and the CRs given to bare LFs, which few sources end lines
// with, so it is grown only for those, or for a file that grew.
class Room {
 public:
  Room(StringBuilder& builder, size_t fileBytes, size_t limit)
      : builder_(builder), guess_(std::min(fileBytes + fileBytes / 16 + 64, limit)), limit_(limit) {}

  // Room for `units` units after the first `written` (no more than the limit in all), which stay.
  char16_t* At(size_t written, size_t units) {
    const size_t needed = written + units;
    if (needed > units_) {
      const size_t generous = std::max({needed, guess_, std::min(units_ + units_ / 2, limit_)});
      try {
        Make(generous, written);
      } catch (const automation::Error&) {
        if (generous == needed) throw;
        Make(needed, written);
      }
    }
    return data_ + written;
  }

 private:
  void Make(size_t units, size_t written) {
    data_ = builder_.AppendRoom(units, written);
    units_ = units;
    PreferHugePages(data_, units * sizeof(char16_t));  // fresh storage, written once from front to back
  }

  StringBuilder& builder_;
  const size_t guess_;
  const size_t limit_;
  char16_t* data_ = nullptr;
  size_t units_ = 0;
};

// How the stretches are decoded: to be chosen (as UTF-8 while they are UTF-8), or settled (UTF-8
// only by its mark).
enum class Form : uint8_t { Undecided, Utf8, Windows1252 };

// The form a code page named without a byte-order mark settles; nullopt for one ICU decodes (or
// an unknown one, refused by the whole-buffer path once it has read the file, as it always has).
std::optional<Form> FormOfCodePage(std::string_view codePage) {
  if (codePage.empty()) return Form::Undecided;
  try {
    if (automation::NamesAnsiCodePage(codePage)) return Form::Windows1252;
  } catch (const automation::Error&) {
  }
  return std::nullopt;
}

}  // namespace

StreamOutcome AppendStreamed(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                             const StreamOptions& options) {
  if (file.Size() > kLargestFile) automation::Raise(errors::OutOfMemory);
  const size_t stretch = std::max(options.stretchBytes, StreamOptions::kMinStretchBytes);
  size_t limit = static_cast<size_t>(INT32_MAX - builder.Length() * 2) / 2;
  if (options.unitLimit > 0) limit = std::min(limit, options.unitLimit);
  const SourceDecoder::Options decoding{1, 0, options.loop};
  Room room(builder, file.Size(), limit);
  // One byte more than the file reports, so that its end is seen in the same stretch.
  files::FileBytes buffer;
  buffer.Resize(std::min(stretch, std::max<size_t>(file.Size() + 1, 4096)));
  auto* p = reinterpret_cast<const unsigned char*>(buffer.data());

  Form form = Form::Undecided;
  size_t markBytes = 0;
  size_t offset = 0, filled = 0;  // the buffer holds the file's bytes from `offset`
  bool atEnd = false, first = true;
  size_t written = 0;  // units decoded; counted on, not written, once a NUL is found
  bool holdsNul = false, tooLong = false;
  // Where the first stretch decoded as UTF-8 with a multi-byte sequence starts, in the file and in
  // the text: from there the file is decoded again should a later stretch not be UTF-8.
  struct Start {
    size_t offset, units;
  };
  std::optional<Start> firstMultiByte;

  for (;;) {
    while (!atEnd && filled < buffer.size()) {
      const size_t wanted = buffer.size() - filled;
      const size_t got = file.ReadAt(buffer.data() + filled, wanted, offset + filled);
      filled += got;
      if (offset + filled > kLargestFile) automation::Raise(errors::OutOfMemory);
      if (got > 0) automation::CheckInterruption();
      atEnd = got < wanted;
    }
    if (first) {
      first = false;
      const std::string_view head(buffer.data(), filled);
      if (head.starts_with(kUtf8Mark)) {
        form = Form::Utf8;  // whatever the code page
        markBytes = kUtf8Mark.size();
      } else if (head.starts_with(kUtf16LittleMark) || head.starts_with(kUtf16BigMark)) {
        return StreamOutcome::NeedsWholeFile;
      } else if (const std::optional<Form> named = FormOfCodePage(codePage)) {
        form = *named;
      } else {
        return StreamOutcome::NeedsWholeFile;
      }
    }
    if (!atEnd && buffer.size() < stretch) {  // a file longer than it said: a larger buffer
      buffer.Resize(std::min(buffer.size() * 2, stretch));
      p = reinterpret_cast<const unsigned char*>(buffer.data());
      continue;
    }
    if (tooLong) {  // read on to the end all the same, as for any text, for its read errors
      offset += filled;
      filled = 0;
      if (atEnd) break;
      continue;
    }

    const size_t begin = offset == 0 ? markBytes : 0;
    const size_t end = atEnd ? filled : StretchEnd(p, begin, filled);
    const std::string_view bytes(buffer.data() + begin, end - begin);
    holdsNul = holdsNul || std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    const SourceDecoder decoder(bytes, decoding);
    const Utf8Check check = decoder.Utf8();
    if (form == Form::Undecided && check == Utf8Check::Invalid) {
      form = Form::Windows1252;
      if (firstMultiByte) {  // what was read as UTF-8 is not
        offset = firstMultiByte->offset;
        written = firstMultiByte->units;
        filled = 0;
        atEnd = false;
        continue;
      }
    } else if (form == Form::Utf8 && check == Utf8Check::Invalid) {
      return StreamOutcome::NeedsWholeFile;
    }
    if (form == Form::Undecided && check == Utf8Check::MultiByte && !firstMultiByte)
      firstMultiByte = Start{offset + begin, written};
    // ASCII is the same text in either form.
    const ByteForm byteForm = form == Form::Windows1252 ? ByteForm::Windows1252 : ByteForm::Utf8;
    const size_t units = decoder.Units(byteForm);
    if (units > limit - written) {
      // More text only adds units, and Windows-1252 gives no fewer than UTF-8 for the same bytes.
      tooLong = true;
      continue;
    }
    if (!holdsNul && units > 0) decoder.DecodeInto(byteForm, room.At(written, units));
    written += units;
    std::memmove(buffer.data(), buffer.data() + end, filled - end);
    offset += end;
    filled -= end;
    if (atEnd && filled == 0) break;
  }
  if (tooLong) automation::Raise(errors::Overflow);
  if (holdsNul) return StreamOutcome::HoldsNul;
  builder.CommitAppend(written);
  return StreamOutcome::Appended;
}

}  // namespace vindral
