#include "ParallelConversion.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "CodeWriter.h"
#include "KeyWordTable.h"
#include "LineColorizer.h"
#include "vindral/Library.h"
#include "vindral/StringBuilder.h"

namespace vindral {

using automation::TextView;

namespace {

std::atomic<size_t> threadLimit{0};

// A converted piece waiting for its turn, or the error converting it raised.
struct Slot {
  std::unique_ptr<StringBuilder> text;
  std::exception_ptr error;
  bool done = false;
};

// Converts one piece on its own into `text`: the piece starts at a line start and, unless it ends
// the source, ends just past a CR LF, so its last line is empty and writes nothing.
void ConvertPiece(TextView piece, TextView tabReplacement, LineColorizer& colorizer, TextView lineBreak,
                  StringBuilder& text) {
  CodeWriter writer(text, lineBreak);
  colorizer.EscapeAndColorize(piece, tabReplacement, writer);
  writer.Finish();
}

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
      const size_t cr = source.find(u"\r\n", at - 1);
      at = cr == TextView::npos ? source.size() : cr + 2;
    }
    starts.push_back(at);
    last = at;
  }
  return starts;
}

void EscapeAndColorizeInPieces(TextView source, TextView tabReplacement, const Markup& markup,
                               const KeyWordTable& keyWords, TextView lineBreak, StringBuilder& out,
                               std::span<const size_t> boundaries, size_t workers) {
  const size_t pieces = boundaries.size() + 1;
  auto pieceText = [&](size_t index) {
    const size_t begin = index == 0 ? 0 : boundaries[index - 1];
    const size_t end = index == boundaries.size() ? source.size() : boundaries[index];
    return source.substr(begin, end - begin);
  };
  workers = std::clamp<size_t>(workers, 1, pieces);
  if (workers == 1) {
    LineColorizer colorizer(markup, keyWords);
    StringBuilder text;
    for (size_t index = 0; index < pieces; ++index) {
      ConvertPiece(pieceText(index), tabReplacement, colorizer, lineBreak, text);
      out.Append(text.View());
      text.Remove(0, text.Length());
    }
    return;
  }

  // The table keeps scratch space for its lookups: one copy per worker, made and dropped here.
  std::vector<std::unique_ptr<KeyWordTable>> tables;
  for (size_t w = 0; w < workers; ++w) tables.push_back(std::make_unique<KeyWordTable>(keyWords));

  // At most `window` pieces are converted ahead of the one appended next.
  const size_t window = 2 * workers;
  std::vector<Slot> slots(window);
  // Piece buffers appended and emptied, for the next pieces: fresh memory for every piece would
  // have the workers queue for the page faults.
  std::vector<std::unique_ptr<StringBuilder>> emptied;
  std::mutex lock;
  std::condition_variable pieceDone, roomFreed;
  size_t next = 0;      // the next piece to convert
  size_t appended = 0;  // pieces appended to `out`
  bool stop = false;

  auto work = [&](size_t worker) {
    std::optional<LineColorizer> colorizer;
    for (;;) {
      size_t index;
      Slot result;
      {
        std::unique_lock<std::mutex> hold(lock);
        roomFreed.wait(hold, [&] { return stop || next == pieces || next < appended + window; });
        if (stop || next == pieces) return;
        index = next++;
        if (!emptied.empty()) {
          result.text = std::move(emptied.back());
          emptied.pop_back();
        }
      }
      try {
        if (!colorizer) colorizer.emplace(markup, *tables[worker]);
        if (!result.text) result.text = std::make_unique<StringBuilder>();
        ConvertPiece(pieceText(index), tabReplacement, *colorizer, lineBreak, *result.text);
      } catch (...) {
        result.error = std::current_exception();
      }
      result.done = true;
      {
        std::lock_guard<std::mutex> hold(lock);
        slots[index % window] = std::move(result);
      }
      pieceDone.notify_all();
    }
  };

  // Declared last, so the workers are stopped and joined before anything they use goes.
  struct Threads {
    std::vector<std::thread> running;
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
    }
  } threads{{}, lock, roomFreed, stop};
  for (size_t w = 0; w < workers; ++w) {
    try {
      threads.running.emplace_back(work, w);
    } catch (const std::system_error&) {
      break;  // fewer workers; none at all is handled below
    }
  }
  if (threads.running.empty()) {
    EscapeAndColorizeInPieces(source, tabReplacement, markup, keyWords, lineBreak, out, boundaries, 1);
    return;
  }

  while (appended < pieces) {
    Slot slot;
    {
      std::unique_lock<std::mutex> hold(lock);
      Slot& waiting = slots[appended % window];
      pieceDone.wait(hold, [&] { return waiting.done; });
      slot = std::move(waiting);
      waiting = Slot();
      ++appended;
    }
    roomFreed.notify_all();
    if (slot.error) std::rethrow_exception(slot.error);
    out.Append(slot.text->View());
    slot.text->Remove(0, slot.text->Length());
    std::lock_guard<std::mutex> hold(lock);
    emptied.push_back(std::move(slot.text));
  }
}

bool EscapeAndColorizeInParallel(TextView source, TextView tabReplacement, const Markup& markup,
                                 const KeyWordTable& keyWords, TextView lineBreak, StringBuilder& out) {
  const size_t workers = ConversionWorkers(source.size());
  if (workers <= 1) return false;
  std::vector<size_t> targets;
  for (size_t at = kPieceUnits; at < source.size(); at += kPieceUnits) targets.push_back(at);
  std::vector<size_t> boundaries = LineStartsAtOrAfter(source, targets);
  boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());
  EscapeAndColorizeInPieces(source, tabReplacement, markup, keyWords, lineBreak, out, boundaries, workers);
  return true;
}

}  // namespace vindral
