#include "ParallelConversion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "LineNumbering.h"
#include "LongLineCuts.h"
#include "OptionalConversion.h"
#include "ParallelTasks.h"
#include "VbLineLexer.h"
#include "automation/Interruption.h"
#include "vindral/Library.h"
#include "vindral/StringBuilder.h"

namespace vindral {

using automation::TextView;

namespace {

std::atomic<size_t> threadLimit{0};

// A converted piece waiting for its turn, or the error converting it raised.
struct Slot {
  std::unique_ptr<ConvertedPiece> piece;
  std::exception_ptr error;
  bool done = false;
};

// Converts one piece on its own through `out`: the piece starts at a line start and, unless it
// ends the source, ends just past a CR LF, so its last line is empty and writes nothing.
using PieceConversion =
    std::function<void(TextView piece, size_t index, const KeyWordTable& keyWords, CodeWriter& out)>;

void ConvertPiece(TextView source, size_t index, const PieceConversion& convert, const KeyWordTable& keyWords,
                  TextView lineBreak, const PieceSink& sink, ConvertedPiece& piece) {
  CodeWriter writer(piece.text, lineBreak);
  convert(source, index, keyWords, writer);
  writer.Finish();
  sink.Prepare(piece);
}

void ConvertInPieces(TextView source, const PieceConversion& convert, const KeyWordTable& keyWords,
                     TextView lineBreak, PieceSink& out, std::span<const size_t> boundaries, size_t workers,
                     TaskCrew* crew = nullptr);

// Bytes of ready pieces taken together at most, about: per write, a file system's fixed costs
// (locking the file, its times) weigh little next to copying a MiB.
constexpr size_t kBatchBytes = size_t{1} << 20;

}  // namespace

void SetConversionThreads(size_t threads) { threadLimit.store(threads, std::memory_order_relaxed); }

size_t ConversionWorkers(size_t sourceUnits) {
  if (sourceUnits < kParallelMinUnits) return 1;
  size_t workers = threadLimit.load(std::memory_order_relaxed);
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  const size_t pieces = (sourceUnits + kPieceUnits - 1) / kPieceUnits;
  return std::min({workers, kMaxWorkers, pieces});
}

std::vector<size_t> LineStartsAtOrAfter(TextView source, std::span<const size_t> targets) {
  std::vector<size_t> starts;
  starts.reserve(targets.size());
  size_t last = 0;
  for (size_t target : targets) {
    size_t at = std::max(std::min(target, source.size()), last);
    // A line starts at 0, at the end, or just past a CR LF; else at the end of the next CR LF,
    // which may be the one `at` splits.
    if (at > 0 && at < source.size() && !(at >= 2 && source[at - 2] == u'\r' && source[at - 1] == u'\n')) {
      const size_t cr = FindLineEnd(source.data(), at - 1, source.size());
      at = cr == source.size() ? cr : cr + 2;
    }
    starts.push_back(at);
    last = at;
  }
  return starts;
}

bool PreviousLineMayGoOn(TextView source, size_t at) {
  if (at < 2) return false;
  size_t end = at - 2;  // the previous line's CR LF
  while (end > 0 && ClassOf(source[end - 1]) == VbClass::Blank &&
         !(source[end - 1] == u'\n' && end >= 2 && source[end - 2] == u'\r'))
    --end;
  return end > 0 && source[end - 1] == u'_';
}

std::vector<size_t> StatelessLineStarts(TextView source, std::vector<size_t> boundaries) {
  size_t last = 0;
  for (size_t& at : boundaries) {
    at = std::max(at, last);
    while (at > 0 && at < source.size() && PreviousLineMayGoOn(source, at)) {
      const size_t next = FindLineEnd(source.data(), at, source.size());
      at = next == source.size() ? next : next + 2;
    }
    last = at;
  }
  return boundaries;
}

void EscapeAndColorizeInPieces(TextView source, TextView tabReplacement, const Markup& markup,
                               const KeyWordTable& keyWords, TextView lineBreak, PieceSink& out,
                               std::span<const size_t> boundaries, size_t workers, TaskCrew* crew) {
  ConvertInPieces(
      source,
      [&](TextView piece, size_t, const KeyWordTable& table, CodeWriter& writer) {
        LineColorizer(markup, table).EscapeAndColorize(piece, tabReplacement, writer);
      },
      keyWords, lineBreak, out, boundaries, workers, crew);
}

void ConvertWithOptionsInPieces(TextView source, TextView tabReplacement, const Markup& markup,
                                const ConversionOptions& options, const KeyWordTable& keyWords, TextView lineBreak,
                                PieceSink& out, std::span<const size_t> boundaries, size_t workers, TaskCrew* crew) {
  // Each piece numbers on from the lines before it, as wide as the whole text's last number.
  std::vector<size_t> firstLines;
  size_t lastLine = 0;
  if (options.lineNumbers) {
    firstLines.reserve(boundaries.size() + 1);
    firstLines.push_back(1);
    size_t lines = 0, at = 0;
    for (size_t boundary : boundaries) {
      lines += LastLineNumber(source.substr(std::min(at, boundary), boundary - std::min(at, boundary)));
      at = std::max(at, boundary);
      firstLines.push_back(lines + 1);
    }
    lastLine = lines + LastLineNumber(source.substr(at));
  }
  ConvertInPieces(
      source,
      [&](TextView piece, size_t index, const KeyWordTable& table, CodeWriter& writer) {
        ConversionOptions pieceOptions = options;
        if (options.within.empty()) pieceOptions.within = source;
        if (options.lineNumbers) {
          pieceOptions.firstLine = firstLines[index];
          pieceOptions.lastLine = lastLine;
        }
        ConvertWithOptions(piece, tabReplacement, markup, pieceOptions, table, writer);
      },
      keyWords, lineBreak, out, boundaries, workers, crew);
}

namespace {

void ConvertInPieces(TextView source, const PieceConversion& convert, const KeyWordTable& keyWords,
                     TextView lineBreak, PieceSink& out, std::span<const size_t> boundaries, size_t workers,
                     TaskCrew* crew) {
  // Boundaries at the text end, where no line start follows the last target, make empty pieces
  // that would each cost a conversion and a batch of their own.
  while (!boundaries.empty() && boundaries.back() >= source.size()) boundaries = boundaries.first(boundaries.size() - 1);
  const size_t pieces = boundaries.size() + 1;
  auto pieceText = [&](size_t index) {
    const size_t begin = index == 0 ? 0 : boundaries[index - 1];
    const size_t end = index == boundaries.size() ? source.size() : boundaries[index];
    return source.substr(begin, end - begin);
  };
  workers = std::clamp<size_t>(workers, 1, pieces);
  if (workers == 1) {
    // Pieces of about kBatchBytes go on together, as from several workers: the page cache takes a
    // large write in larger folios, which it then also writes back in fewer steps.
    const bool bytesOnly = out.TakesBytesOnly();
    std::vector<ConvertedPiece*> batch;
    size_t bytes = 0;
    auto takeBatch = [&] {
      out.TakeAll(batch);
      for (ConvertedPiece* piece : batch) piece->text.Remove(0, piece->text.Length());
      batch.clear();
      bytes = 0;
    };
    for (size_t index = 0; index < pieces; ++index) {
      automation::CheckInterruption();
      if (StringBuilder* direct = out.Direct()) {
        CodeWriter writer(*direct, lineBreak);
        convert(pieceText(index), index, keyWords, writer);
        writer.Finish();
        continue;
      }
      // With bytes alone taken, the first kept piece converts them all, and the others keep bytes.
      ConvertedPiece& piece = out.KeptPiece(batch.size() + (bytesOnly ? 1 : 0));
      ConvertedPiece& converted = bytesOnly ? out.KeptPiece(0) : piece;
      try {
        ConvertPiece(pieceText(index), index, convert, keyWords, lineBreak, out, converted);
      } catch (...) {
        takeBatch();  // the pieces in front of a failed one go on first, as one at a time
        throw;
      }
      if (bytesOnly) {
        std::swap(converted.bytes, piece.bytes);
        converted.text.Remove(0, converted.text.Length());
      }
      batch.push_back(&piece);
      bytes += piece.bytes.size;
      if (bytes >= kBatchBytes || index + 1 == pieces) takeBatch();
    }
    return;
  }

  // The table keeps scratch space for its lookups: one copy per worker, which the worker makes
  // before its first piece, so that the copies cost no time before the first piece starts.
  std::vector<std::unique_ptr<KeyWordTable>> tables(workers);
  // Where the sink takes bytes alone, each worker converts its pieces into a text of its own,
  // which stays in its core's cache for the encoding, and only the bytes wait for their turn.
  const bool bytesOnly = out.TakesBytesOnly();
  std::vector<std::unique_ptr<ConvertedPiece>> texts(workers);

  // At most `window` pieces are converted ahead of the one appended next.
  const size_t window = 2 * workers;
  std::vector<Slot> slots(window);
  // Piece buffers appended and emptied, for the next pieces: fresh memory for every piece would
  // have the workers queue for the page faults.
  std::vector<std::unique_ptr<ConvertedPiece>> emptied;
  std::mutex lock;
  std::condition_variable pieceDone, roomFreed;
  size_t next = 0;      // the next piece to convert
  size_t appended = 0;  // pieces appended to `out`
  bool stop = false;
  bool allTaken = false;  // and their buffers emptied

  // Once every piece is taken, the workers free the piece buffers together: each was grown on one
  // of them, and giving a large one back to the system costs as much as its pages.
  auto release = [&](size_t worker) {
    texts[worker].reset();
    std::unique_lock<std::mutex> hold(lock);
    roomFreed.wait(hold, [&] { return stop || allTaken; });
    while (!emptied.empty()) {
      std::unique_ptr<ConvertedPiece> piece = std::move(emptied.back());
      emptied.pop_back();
      hold.unlock();
      piece.reset();
      hold.lock();
    }
  };
  auto work = [&](size_t worker) {
    for (;;) {
      size_t index;
      Slot result;
      {
        std::unique_lock<std::mutex> hold(lock);
        roomFreed.wait(hold, [&] { return stop || next == pieces || next < appended + window; });
        if (stop || next == pieces) {
          hold.unlock();
          return release(worker);
        }
        index = next++;
        if (!emptied.empty()) {
          result.piece = std::move(emptied.back());
          emptied.pop_back();
        }
      }
      try {
        if (!result.piece) result.piece = std::make_unique<ConvertedPiece>();
        if (!tables[worker]) tables[worker] = std::make_unique<KeyWordTable>(keyWords);
        if (bytesOnly && !texts[worker]) texts[worker] = std::make_unique<ConvertedPiece>();
        ConvertedPiece& converted = bytesOnly ? *texts[worker] : *result.piece;
        // A piece that failed may have left text behind.
        if (bytesOnly) converted.text.Remove(0, converted.text.Length());
        ConvertPiece(pieceText(index), index, convert, *tables[worker], lineBreak, out, converted);
        if (bytesOnly) std::swap(converted.bytes, result.piece->bytes);
      } catch (...) {
        result.error = std::current_exception();
      }
      result.done = true;
      bool awaited;
      {
        std::lock_guard<std::mutex> hold(lock);
        slots[index % window] = std::move(result);
        awaited = index == appended;
      }
      // Only the calling thread waits for pieces, and only for the next one in order: waking a
      // sleeping thread costs far more than the check.
      if (awaited) pieceDone.notify_one();
    }
  };

  // A crew's helpers, started for the searches before, take the pieces instead of new threads.
  const auto crewTask = [&](size_t, size_t worker) { work(worker); };
  // Declared last, so the workers are stopped and joined before anything they use goes.
  struct Threads {
    std::vector<std::thread> running;
    TaskCrew* crew;
    bool crewWorks;
    std::mutex& lock;
    std::condition_variable& roomFreed;
    bool& stop;
    ~Threads() {
      {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
      }
      roomFreed.notify_all();
      for (std::thread& thread : running) thread.join();
      if (!crewWorks) return;
      try {
        crew->Finish();
      } catch (...) {  // the workers keep their errors in their pieces: none comes here
      }
    }
  } threads{{}, crew, false, lock, roomFreed, stop};
  if (crew) {
    // The crew's last round: its helpers end as they finish it, as threads of their own would.
    threads.crewWorks = crew->RunBehind(workers, crewTask);
    crew->Dismiss();
  } else {
    for (size_t w = 0; w < workers; ++w) {
      try {
        threads.running.emplace_back(work, w);
      } catch (const std::system_error&) {
        break;  // fewer workers; none at all is handled below
      }
    }
  }
  if (threads.running.empty() && !threads.crewWorks) {
    ConvertInPieces(source, convert, keyWords, lineBreak, out, boundaries, 1);
    return;
  }

  // The pieces that are ready when their turn comes are taken together, up to half the window
  // (one per worker) and about kBatchBytes of bytes: a file writes them in one call.
  std::vector<Slot> batch;
  std::vector<ConvertedPiece*> taken;
  while (appended < pieces) {
    automation::CheckInterruption();
    batch.clear();
    {
      std::unique_lock<std::mutex> hold(lock);
      pieceDone.wait(hold, [&] { return slots[appended % window].done; });
      size_t bytes = 0;
      while (appended < pieces && batch.size() < workers && bytes < kBatchBytes) {
        Slot& ready = slots[appended % window];
        if (!ready.done) break;
        batch.push_back(std::move(ready));
        ready = Slot();
        ++appended;
        if (batch.back().error) break;
        bytes += batch.back().piece->bytes.size;
      }
    }
    // A check for each piece, as when they are taken one at a time.
    for (size_t k = 1; k < batch.size(); ++k) automation::CheckInterruption();
    // One more piece may start for each taken.
    if (batch.size() == 1) {
      roomFreed.notify_one();
    } else {
      roomFreed.notify_all();
    }
    // The pieces in front of a failed one go on first, as they would one at a time.
    taken.clear();
    for (Slot& slot : batch) {
      if (slot.error) break;
      taken.push_back(slot.piece.get());
    }
    out.TakeAll(taken);
    if (taken.size() < batch.size()) std::rethrow_exception(batch[taken.size()].error);
    std::lock_guard<std::mutex> hold(lock);
    for (Slot& slot : batch) {
      slot.piece->text.Remove(0, slot.piece->text.Length());
      emptied.push_back(std::move(slot.piece));
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    allTaken = true;
  }
  roomFreed.notify_all();  // the workers free the buffers
}

bool HoldsLineEndUnit(const Markup& markup) {
  for (TextView text : {markup.codeBlue, markup.codeGreen, markup.codeEndTag, markup.codeLine})
    if (text.find_first_of(u"\r\n") != TextView::npos) return true;
  return false;
}

}  // namespace

std::vector<size_t> PieceBoundaries(TextView source, TaskCrew* crew, size_t pieceUnits, LineSearch* longLine,
                                    size_t stretchUnits) {
  pieceUnits = std::max<size_t>(pieceUnits, 1);
  const char16_t* const p = source.data();
  std::vector<size_t> targets;
  for (size_t at = pieceUnits; at < source.size(); at += pieceUnits) targets.push_back(at);
  // Each target's search for the CR LF ends where the next target's starts: one that finds none
  // takes the next target's line start, which LineStartsAtOrAfter's search would have run on to.
  constexpr size_t kNone = ~size_t{0};
  std::vector<size_t> starts(targets.size(), kNone);
  auto search = [&](size_t t) {
    const size_t at = targets[t];
    if (at >= 2 && p[at - 2] == u'\r' && p[at - 1] == u'\n') {
      starts[t] = at;
      return;
    }
    const size_t bound = t + 1 < targets.size() ? targets[t + 1] : source.size();
    const size_t cr = FindLineEnd(p, at - 1, bound);
    if (cr != bound) starts[t] = cr + 2;
  };
  size_t t = 0;
  bool lineSearched = false;
  while (t < targets.size()) {
    search(t);
    if (starts[t] != kNone || !crew) {
      ++t;
      continue;
    }
    // No line end before the next target: a line that may run on for long, and the crew
    // searches the rest; or, the first time, that line to its end.
    if (!longLine || lineSearched) break;
    lineSearched = true;
    size_t lineStart = t > 0 ? starts[t - 1] : 0;
    for (size_t cr = FindLineEnd(p, lineStart, targets[t]); cr < targets[t]; cr = FindLineEnd(p, cr + 2, targets[t]))
      lineStart = cr + 2;
    const size_t lineEnd = FindLongLineEnd(p, lineStart, source.size(), stretchUnits, *crew, *longLine);
    const size_t next = lineEnd == source.size() ? lineEnd : lineEnd + 2;
    while (t < targets.size() && targets[t] <= next) starts[t++] = next;
  }
  if (t < targets.size()) {
    constexpr size_t kTargetsPerTask = 4;
    const size_t first = t;
    crew->Run((targets.size() - first + kTargetsPerTask - 1) / kTargetsPerTask, [&](size_t, size_t task) {
      const size_t from = first + task * kTargetsPerTask;
      for (size_t k = from; k < std::min(targets.size(), from + kTargetsPerTask); ++k) search(k);
    });
  }
  for (size_t k = targets.size(); k-- > 0;)
    if (starts[k] == kNone) starts[k] = k + 1 < targets.size() ? starts[k + 1] : source.size();
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  return starts;
}

bool EscapeAndColorizeInParallel(TextView source, TextView tabReplacement, const Markup& markup,
                                 const KeyWordTable& keyWords, TextView lineBreak, PieceSink& out, size_t minUnits,
                                 TaskCrew* crew) {
  if (source.size() < minUnits) return false;
  const size_t workers = ConversionWorkers(source.size());
  std::vector<size_t> boundaries = PieceBoundaries(source);
  // A keyword's end tag may end a piece cut inside a line: with markup free of CR and LF it pairs
  // with nothing that follows.
  if (!HoldsLineEndUnit(markup))
    boundaries = SeedCutsInsideLongLines(source, std::move(boundaries), keyWords, markup.separator);
  EscapeAndColorizeInPieces(source, tabReplacement, markup, keyWords, lineBreak, out, boundaries, workers,
                            workers > 1 ? crew : nullptr);
  return true;
}

bool ConvertWithOptionsInParallel(TextView source, TextView tabReplacement, const Markup& markup,
                                  const ConversionOptions& options, const KeyWordTable& keyWords, TextView lineBreak,
                                  PieceSink& out, size_t minUnits, TaskCrew* crew) {
  // A tab text that makes lines escapes whole.
  if (!options.lineEndsStayPut || source.size() < minUnits) return false;
  const size_t workers = ConversionWorkers(source.size());
  // For the searches through long lines: the reading's crew, or one whose threads start only for a
  // line that runs on past a piece; they end while the pieces convert.
  std::optional<TaskCrew> ownCrew;
  TaskCrew* const searchers = workers == 1 ? nullptr : crew ? crew : &ownCrew.emplace(workers);
  // The first long line's search for its end is kept for its cuts.
  LineSearch longLine;
  const bool cuts = !options.lineNumbers && options.accurate;
  std::vector<size_t> boundaries = StatelessLineStarts(
      source, PieceBoundaries(source, searchers, kPieceUnits, cuts ? &longLine : nullptr, kCutStretchUnits));
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  // A long line falls on several workers only where it can be cut. A piece numbers the lines that
  // start in it, so numbered lines stay whole.
  if (!options.lineNumbers) {
    if (options.accurate) {
      boundaries = CutsInsideLongLines(source, std::move(boundaries), keyWords, markup.separator, kPieceUnits, workers,
                                       kCutStretchUnits, true, searchers, &longLine);
    } else if (!HoldsLineEndUnit(markup)) {
      boundaries = SeedCutsInsideLongLines(source, std::move(boundaries), keyWords, markup.separator);
    }
  }
  ConvertWithOptionsInPieces(source, tabReplacement, markup, options, keyWords, lineBreak, out, boundaries, workers,
                             searchers);
  return true;
}

}  // namespace vindral
