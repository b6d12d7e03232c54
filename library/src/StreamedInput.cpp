#include "StreamedInput.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LongLineCuts.h"
#include "ParallelConversion.h"
#include "ParallelTasks.h"
#include "automation/CodePage.h"
#include "automation/Error.h"
#include "automation/Interruption.h"

namespace vindral {

namespace {

namespace errors = automation::errors;

// As files::ReadBytes: a larger file does not fit in memory as one piece of text.
constexpr size_t kLargestFile = INT32_MAX;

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
// with, so it is grown only for those, or for a file that grew. As DecodeOnOneWorker's destination,
// a later stretch may rewrite what earlier ones wrote.
class Room {
 public:
  static constexpr bool kRewinds = true;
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
  void Decoded(size_t, bool) noexcept {}

 private:
  void Make(size_t units, size_t written) {
    data_ = builder_.AppendRoom(units, written);
    units_ = units;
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

// The form the head of a file settles, `markBytes` set to its UTF-8 mark's; nullopt for a file
// not to stream (UTF-16 by its mark, or a code page ICU decodes).
std::optional<Form> FormOfHead(std::string_view head, std::string_view codePage, size_t& markBytes) {
  markBytes = 0;
  if (head.starts_with(kUtf8Mark)) {
    markBytes = kUtf8Mark.size();
    return Form::Utf8;  // whatever the code page
  }
  if (head.starts_with(kUtf16LittleMark) || head.starts_with(kUtf16BigMark)) return std::nullopt;
  return FormOfCodePage(codePage);
}

// The builder's limit for a text appended to it.
size_t UnitLimit(const StringBuilder& builder, const StreamOptions& options) {
  const size_t limit = static_cast<size_t>(INT32_MAX - builder.Length() * 2) / 2;
  return options.unitLimit > 0 ? std::min(limit, options.unitLimit) : limit;
}

size_t StretchBytes(const StreamOptions& options, size_t usual) {
  return options.stretchBytes == 0 ? usual : std::max(options.stretchBytes, StreamOptions::kMinStretchBytes);
}

// Whether the bytes of `file` from `from` on are UTF-8 (ASCII too), read a stretch at a time.
bool RestIsUtf8(files::InputFile& file, size_t from, size_t stretch, ByteLoop loop) {
  files::FileBytes buffer;
  buffer.Resize(stretch);
  const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
  size_t filled = 0;
  for (;;) {
    const size_t wanted = buffer.size() - filled;
    const size_t got = file.ReadAt(buffer.data() + filled, wanted, from + filled);
    filled += got;
    automation::CheckInterruption();
    const bool atEnd = got < wanted;
    const size_t end = atEnd ? filled : StretchEnd(p, 0, filled);
    const SourceDecoder decoder(std::string_view(buffer.data(), end), SourceDecoder::Options{1, 0, loop});
    if (decoder.Utf8() == Utf8Check::Invalid) return false;
    if (atEnd) return true;
    std::memmove(buffer.data(), buffer.data() + end, filled - end);
    from += end;
    filled -= end;
  }
}

// Decodes `file` on the calling thread a stretch at a time into `to`, which gives room (`At`) and
// is told what is decoded (`Decoded`): at most `limit` units. A destination that cannot take back
// what it was given (!kRewinds) has the form settled before the first stretch that needs it (the
// rest of the file read ahead), and hears of a NUL before the stretch that holds it.
template <class Destination>
StreamOutcome DecodeOnOneWorker(files::InputFile& file, std::string_view codePage, const StreamOptions& options,
                                size_t limit, Destination& to, size_t& decoded) {
  if (file.Size() > kLargestFile) automation::Raise(errors::OutOfMemory);
  const size_t stretch = StretchBytes(options, StreamOptions::kStretchBytes);
  const SourceDecoder::Options decoding{1, 0, options.loop};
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
      const std::optional<Form> settled = FormOfHead(std::string_view(buffer.data(), filled), codePage, markBytes);
      if (!settled) return StreamOutcome::NeedsWholeFile;
      form = *settled;
      // UTF-8 by its mark that breaks further on is decoded whole, with its broken bytes as U+FFFD.
      if (!Destination::kRewinds && form == Form::Utf8 && !RestIsUtf8(file, markBytes, stretch, options.loop))
        return StreamOutcome::NeedsWholeFile;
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
    if (!Destination::kRewinds && holdsNul) return StreamOutcome::HoldsNul;
    const SourceDecoder decoder(bytes, decoding);
    const Utf8Check check = decoder.Utf8();
    if (!Destination::kRewinds && form == Form::Undecided && check != Utf8Check::Ascii) {
      // Up to here the text is the same in either form; from here on the whole file decides.
      form = check == Utf8Check::MultiByte && RestIsUtf8(file, offset + end, stretch, options.loop)
                 ? Form::Utf8
                 : Form::Windows1252;
    }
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
      // Read ahead, the rest was UTF-8: the file changed under the reading, after text went on.
      if (!Destination::kRewinds)
        automation::Raise(errors::DeviceIOError, u"The input file changed while it was being read");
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
    if (!holdsNul && units > 0) decoder.DecodeInto(byteForm, to.At(written, units));
    written += units;
    // Bytes with no LF add no line end: a long line's stretches need no search for one.
    if (!holdsNul) to.Decoded(written, std::memchr(bytes.data(), '\n', bytes.size()) != nullptr);
    std::memmove(buffer.data(), buffer.data() + end, filled - end);
    offset += end;
    filled -= end;
    if (atEnd && filled == 0) break;
  }
  if (tooLong) automation::Raise(errors::Overflow);
  if (holdsNul) return StreamOutcome::HoldsNul;
  decoded = written;
  return StreamOutcome::Appended;
}

StreamOutcome AppendOnOneWorker(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                                const StreamOptions& options) {
  const size_t limit = UnitLimit(builder, options);
  Room room(builder, file.Size(), limit);
  size_t units = 0;
  const StreamOutcome outcome = DecodeOnOneWorker(file, codePage, options, limit, room, units);
  if (outcome == StreamOutcome::Appended) builder.CommitAppend(units);
  return outcome;
}

// The streamed conversion's text: the lines decoded so far that wait for the lines after them,
// handed on as soon as a line start follows them that no line before goes on past.
class ConvertedWindow {
 public:
  static constexpr bool kRewinds = false;
  ConvertedWindow(const StreamedConversion& convert, size_t fileBytes,
                  LongLineCutter* cutter)
      : convert_(convert), fileBytes_(fileBytes), cutter_(cutter) {}

  char16_t* At(size_t written, size_t units) {
    const size_t kept = written - base_;
    if (capacity_ < kept + units) {
      // Lines that wait for more than half the room run on past a stretch: room for the rest of
      // the file at once (a unit a byte), rather than growing step by step over a long line.
      const size_t rest = kept > capacity_ / 2 && fileBytes_ > base_ ? fileBytes_ - base_ + 64 : 0;
      const size_t capacity = std::max({kept + units + (kept + units) / 8, 2 * capacity_, rest});
      auto grown = std::make_unique_for_overwrite<char16_t[]>(1 + capacity);
      if (window_) std::copy_n(window_.get(), 1 + kept, grown.get());
      window_ = std::move(grown);
      capacity_ = capacity;
    }
    return Front() + kept;
  }
  // `lineFeed`: the units decoded last hold an LF.
  void Decoded(size_t written, bool lineFeed) {
    const automation::TextView text(Front(), written - base_);
    size_t freeFrom = kNone;
    const size_t start = lineFeed ? LastLineStart(text, freeFrom) : NoLineStart(freeFrom);
    if (start == 0) {
      searched_ = text.size();
      return CutLongLine(text, freeFrom);
    }
    convert_(text.substr(0, start), Around(text));
    HandedOn(start, text.size());
    searched_ = 0;
    if (cutter_) {
      // The rest starts a line, and may hold line ends of lines that go on.
      noLineEnd_ = 0;
      cutter_->Restart();
      CutLongLine(automation::TextView(Front(), text.size() - start));
    }
  }
  void Finish(size_t written) {
    const automation::TextView text(Front(), written - base_);
    convert_(text, Around(text));
  }

 private:
  // The window's text, after the last unit handed on (kept, so that a scan may read the unit in
  // front of the next text where it stands).
  char16_t* Front() const noexcept { return window_ ? window_.get() + 1 : nullptr; }
  // The window's `text`, with the unit in front of it once there is one.
  automation::TextView Around(automation::TextView text) const noexcept {
    return base_ > 0 ? automation::TextView(text.data() - 1, text.size() + 1) : text;
  }

  // The window's first `units` of `size` went on: the rest moves to its front, after the last.
  void HandedOn(size_t units, size_t size) {
    std::copy(Front() + units - 1, Front() + size, window_.get());
    base_ += units;
    if (noLineEnd_ != kNone) noLineEnd_ = noLineEnd_ > units ? noLineEnd_ - units : 0;
  }

  // With a cutter: a window that holds one line alone, from a line start or a cut, goes on up to
  // the cuts it finds, so that a long line is never held whole.
  // `freeFrom`: the units from there on are known to hold no CR LF (kNone: none known).
  void CutLongLine(automation::TextView text, size_t freeFrom = kNone) {
    if (!cutter_) return;
    // The units up to noLineEnd_ hold no CR LF: only the new ones are looked at.
    if (noLineEnd_ == kNone) return;
    const size_t from = noLineEnd_ > 0 ? noLineEnd_ - 1 : 0;
    if (from < freeFrom && FindLineEnd(text.data(), from, text.size()) != text.size()) {
      noLineEnd_ = kNone;
      return;
    }
    noLineEnd_ = text.size();
    size_t handed = 0;
    while (const size_t cut = cutter_->Next(text.substr(handed))) {
      convert_(text.substr(handed, cut), Around(text));
      handed += cut;
      cutter_->Restart();
    }
    if (handed > 0) {
      HandedOn(handed, text.size());
      searched_ = searched_ > handed ? searched_ - handed : 0;
    }
  }

  // LastLineStart for a text whose units after searched_ hold no LF, and so no line end.
  size_t NoLineStart(size_t& freeFrom) const noexcept {
    freeFrom = searched_ > 0 ? searched_ - 1 : 0;
    return 0;
  }

  // The last place past a CR LF in `text` whose line in front does not go on (0: none). The text
  // up to searched_ held none: only the lines after it are looked at. Where the search finds no
  // CR LF at all, `freeFrom` is set to the place it searched from.
  size_t LastLineStart(automation::TextView text, size_t& freeFrom) const {
    const size_t floor = searched_ > 0 ? searched_ - 1 : 0;
    if (text.size() < floor + 2) freeFrom = floor;
    for (size_t end = text.size(); end >= floor + 2;) {
      const size_t crLf = FindLastLineEnd(text.data(), floor, end);
      if (crLf == kNone) {
        if (end == text.size()) freeFrom = floor;
        return 0;
      }
      if (!PreviousLineMayGoOn(text, crLf + 2)) return crLf + 2;
      end = crLf + 1;
    }
    return 0;
  }

  // The last CR LF that stands wholly in p[from, to), or kNone: sixteen units at a time, then
  // eight, backwards.
  static size_t FindLastLineEnd(const char16_t* p, size_t from, size_t to) noexcept {
    size_t i = to;  // the units from i on are searched
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r');
    while (i >= from + 17) {
      // A CR at i - 17 to i - 2, with its LF before i.
      const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 17)), cr);
      const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 9)), cr);
      for (auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b))); crs;) {
        const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(crs));
        const size_t at = i - 17 + top;
        if (p[at + 1] == u'\n') return at;
        crs &= ~(1u << top);
      }
      i -= 16;
    }
    while (i >= from + 9) {
      // A CR at i - 9 to i - 2, with its LF before i.
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 9));
      for (auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, cr))); crs;) {
        const unsigned top = 31 - static_cast<unsigned>(__builtin_clz(crs));
        const size_t at = i - 9 + top / 2;
        if (p[at + 1] == u'\n') return at;
        crs &= ~(3u << (top - 1));
      }
      i -= 8;
    }
#endif
    for (; i >= from + 2; --i)
      if (p[i - 2] == u'\r' && p[i - 1] == u'\n') return i - 2;
    return kNone;
  }
  static constexpr size_t kNone = ~size_t{0};

  const StreamedConversion& convert_;
  const size_t fileBytes_;
  LongLineCutter* const cutter_;
  size_t noLineEnd_ = 0;  // the window's front holds no CR LF up to here; kNone: it holds one
  std::unique_ptr<char16_t[]> window_;
  size_t capacity_ = 0;
  size_t base_ = 0;      // units of the text handed on before the window
  size_t searched_ = 0;  // units at the window's front known to hold no line start to hand on at
};

// Units of text that one decoding task writes at least: a page table's worth of UTF-16.
constexpr size_t kDecodeRunUnits = size_t{1} << 20;

// What a worker found in its stretch of the file: where the stretch starts and ends, and what its
// scan counted. Read a second time, a stretch that gives another finding has changed.
struct StretchScan {
  size_t begin = 0, end = 0;
  bool whole = false;  // false: the file ended before the stretch did
  PieceCounts counts;
  bool nul = false;
  bool operator==(const StretchScan&) const = default;
};

StreamOutcome AppendOnWorkers(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                              const StreamOptions& options, size_t workers) {
  const size_t size = file.Size();
  if (size > kLargestFile) automation::Raise(errors::OutOfMemory);
  // The form the file's head settles, and where its text starts, past a mark.
  const auto readHead = [&](size_t& start) {
    char head[kUtf8Mark.size()];
    return FormOfHead(std::string_view(head, std::min(size, file.ReadAt(head, sizeof head, 0))), codePage, start);
  };
  size_t first = 0;
  const std::optional<Form> settled = readHead(first);
  if (!settled) return StreamOutcome::NeedsWholeFile;

  // Stretch t is about the bytes from first + t * stretch, its ends moved off UTF-8 continuation
  // bytes (three at most: no more follow a lead byte), so that none splits a character of UTF-8;
  // a worker reads the byte before it too, to tell whether an LF first in it follows a CR.
  const size_t stretch = StretchBytes(options, StreamOptions::kWorkerStretchBytes);
  constexpr size_t kMaxContinuation = 3;
  const size_t count = (size - first + stretch - 1) / stretch;
  workers = std::max<size_t>(std::min(workers, count), 1);
  // A crew kept for the conversion reads and decodes too, so that its threads start once.
  std::optional<TaskCrew> ownCrew;
  TaskCrew& crew = options.crew ? *options.crew : ownCrew.emplace(workers);
  // The workers' buffers, made here at once: a worker that allocates first makes a heap of its own.
  const size_t bufferBytes = 1 + stretch + kMaxContinuation;
  files::FileBytes buffers;
  buffers.Resize(crew.Workers() * bufferBytes);
  const auto readStretch = [&](size_t worker, size_t t, const auto& decode) {
    char* buffer = buffers.data() + worker * bufferBytes;
    const size_t nominal = first + t * stretch;
    const size_t from = t > 0 ? nominal - 1 : nominal;
    const size_t to = std::min(size, nominal + stretch + kMaxContinuation);
    StretchScan scan;
    if (file.ReadAt(buffer, to - from, from) < to - from) return scan;
    const auto byteAt = [&](size_t at) { return static_cast<unsigned char>(buffer[at - from]); };
    const auto offContinuation = [&](size_t at) {
      for (size_t k = 0; k < kMaxContinuation && at < size && IsContinuation(byteAt(at)); ++k) ++at;
      return at;
    };
    scan.whole = true;
    scan.begin = t > 0 ? offContinuation(nominal) : nominal;
    scan.end = t + 1 < count ? offContinuation(nominal + stretch) : size;
    const std::string_view bytes(buffer + (scan.begin - from), scan.end - scan.begin);
    const bool afterCr = t > 0 && byteAt(scan.begin - 1) == '\r';
    scan.counts = ScanPiece(bytes, afterCr, options.loop);
    scan.nul = std::memchr(bytes.data(), 0, bytes.size()) != nullptr;
    decode(scan, bytes, afterCr);
    return scan;
  };
  const auto grew = [&] {
    char next;
    return file.ReadAt(&next, 1, size) > 0;
  };

  std::vector<StretchScan> scans(count);
  crew.Run(count, [&](size_t worker, size_t t) {
    scans[t] = readStretch(worker, t, [](const StretchScan&, std::string_view, bool) {});
  });
  Utf8Check check = Utf8Check::Ascii;
  bool holdsNul = false;
  for (size_t t = 0; t < count; ++t) {
    // A stretch cut short, or ends that its neighbours saw as other bytes: the file changed.
    if (!scans[t].whole || (t > 0 && scans[t].begin != scans[t - 1].end)) return StreamOutcome::NeedsWholeFile;
    check = std::max(check, scans[t].counts.check);
    holdsNul = holdsNul || scans[t].nul;
  }
  if (grew()) return StreamOutcome::NeedsWholeFile;
  Form form = *settled;
  if (form == Form::Utf8 && check == Utf8Check::Invalid) return StreamOutcome::NeedsWholeFile;
  if (form == Form::Undecided) form = check == Utf8Check::MultiByte ? Form::Utf8 : Form::Windows1252;
  const ByteForm byteForm = form == Form::Utf8 ? ByteForm::Utf8 : ByteForm::Windows1252;
  std::vector<size_t> offsets(count + 1, 0);
  for (size_t t = 0; t < count; ++t)
    offsets[t + 1] = offsets[t] + scans[t].counts.Units(byteForm, scans[t].end - scans[t].begin);
  const size_t units = offsets[count];
  // Said before the room is made, and before any NUL counts, as for the whole file.
  if (units > UnitLimit(builder, options)) automation::Raise(errors::Overflow);
  if (holdsNul) return StreamOutcome::HoldsNul;
  char16_t* room = builder.AppendRoom(units);

  if (options.betweenReadings) options.betweenReadings();
  // A stretch is decoded only as it was scanned: the same bytes for all its counts, which tell its
  // room, and for the form.
  // Each task decodes a run of neighbouring stretches: the room's fresh pages are then faulted in
  // by one worker per page table (2 MiB of them) at a time, where stretches handed out in turn
  // would have several workers queue for that table's lock.
  std::vector<size_t> runStarts{0};
  for (size_t t = 1; t < count; ++t)
    if (offsets[t] - offsets[runStarts.back()] >= kDecodeRunUnits) runStarts.push_back(t);
  runStarts.push_back(count);
  std::atomic<bool> changed{false};
  crew.Run(runStarts.size() - 1, [&](size_t worker, size_t run) {
    for (size_t t = runStarts[run]; t < runStarts[run + 1]; ++t) {
      if (changed.load(std::memory_order_relaxed)) return;
      const auto decode = [&](const StretchScan& scan, std::string_view bytes, bool afterCr) {
        if (scan == scans[t])
          DecodePiece(bytes, afterCr, byteForm, room + offsets[t], offsets[t + 1] - offsets[t], options.loop);
      };
      if (readStretch(worker, t, decode) != scans[t]) changed.store(true, std::memory_order_relaxed);
    }
  });
  // The head too: its mark, or its want of one, is in no stretch's counts.
  size_t firstAgain = 0;
  if (changed.load() || grew() || readHead(firstAgain) != settled || firstAgain != first)
    return StreamOutcome::NeedsWholeFile;
  builder.CommitAppend(units);
  return StreamOutcome::Appended;
}

}  // namespace

StreamOutcome ConvertStreamed(files::InputFile& file, std::string_view codePage,
                              const StreamedConversion& convert,
                              const StreamOptions& options, LongLineCutter* cutter) {
  ConvertedWindow window(convert, file.Size(), cutter);
  size_t units = 0;
  // The limit of a new builder's text, as the same file loaded would have.
  const size_t limit = options.unitLimit > 0 ? options.unitLimit : static_cast<size_t>(INT32_MAX) / 2;
  const StreamOutcome outcome = DecodeOnOneWorker(file, codePage, options, limit, window, units);
  if (outcome == StreamOutcome::Appended) window.Finish(units);
  return outcome;
}

StreamOutcome AppendStreamed(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                             const StreamOptions& options) {
  const size_t workers = options.workers > 0 ? options.workers : ConversionWorkers(file.Size());
  return workers > 1 ? AppendOnWorkers(builder, file, codePage, options, workers)
                     : AppendOnOneWorker(builder, file, codePage, options);
}

}  // namespace vindral
