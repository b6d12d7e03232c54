#pragma once
// Escaping and colorizing a large source on several threads. No state passes from one line to the
// next (the escaper's start-of-line space rule looks only at the line itself), so line-aligned
// pieces convert independently: workers convert pieces into their own buffers, and the calling
// thread hands them on in order as their turn comes (appends them to the output, or writes their
// bytes), then reuses them. Appending the same text in other pieces gives the builder the same
// text and the same chunked capacity. A line too long for one piece is cut inside only where it
// can be read from there as a line of its own (LongLineCuts.h).
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "TextEncoder.h"
#include "automation/Text.h"
#include "vindral/StringBuilder.h"

namespace vindral {

class KeyWordTable;
struct ConversionOptions;
struct Markup;

// One converted piece, reused from piece to piece: its text, and the bytes a sink made of it.
struct ConvertedPiece {
  StringBuilder text;
  EncodedPiece bytes;
};

// Where converted pieces go. The calling thread checks for an interruption
// (automation::CheckInterruption) before each piece.
class PieceSink {
 public:
  // Runs on the thread that converted `piece`, for several pieces at once (to encode it, say).
  virtual void Prepare(ConvertedPiece& piece) const { (void)piece; }
  // Runs on the calling thread for every piece in source order; the piece is reused after.
  virtual void Take(ConvertedPiece& piece) = 0;
  // Takes the pieces that are ready together, in order.
  virtual void TakeAll(std::span<ConvertedPiece* const> pieces) {
    for (ConvertedPiece* piece : pieces) Take(*piece);
  }
  // Where one worker may write its pieces straight away instead (Prepare and Take then do not
  // run), or null.
  virtual StringBuilder* Direct() noexcept { return nullptr; }
  // Whether Take reads a prepared piece's bytes alone: one worker then converts every piece into
  // the same text, which stays in the cache, and keeps only the bytes of the pieces it batches.
  virtual bool TakesBytesOnly() const noexcept { return false; }
  // The k-th buffer for the pieces one worker converts into this sink, kept from conversion to
  // conversion (a text converted in parts, say): grown buffers are not grown again.
  ConvertedPiece& KeptPiece(size_t k) {
    while (kept_.size() <= k) kept_.push_back(std::make_unique<ConvertedPiece>());
    return *kept_[k];
  }

 protected:
  ~PieceSink() = default;

 private:
  std::vector<std::unique_ptr<ConvertedPiece>> kept_;
};

// Appends every piece's text to a builder.
class BuilderSink final : public PieceSink {
 public:
  explicit BuilderSink(StringBuilder& out) noexcept : out_(out) {}
  void Take(ConvertedPiece& piece) override { out_.Append(piece.text.View()); }
  StringBuilder* Direct() noexcept override { return &out_; }

 private:
  StringBuilder& out_;
};

// Source units below which a conversion stays on the calling thread, in one piece.
inline constexpr size_t kParallelMinUnits = size_t{1} << 20;
// Source units of one piece, before it is moved to the next line start.
inline constexpr size_t kPieceUnits = size_t{1} << 16;
// Workers at most, whatever the core count: past this the calling thread, which copies every
// piece into the output or writes its bytes, is what bounds the speed.
inline constexpr size_t kMaxWorkers = 8;

// The workers a conversion of `sourceUnits` units uses: 1 below kParallelMinUnits, else one per
// core (bounded by kMaxWorkers and the number of pieces).
size_t ConversionWorkers(size_t sourceUnits);

// Piece boundaries: each of `targets` (ascending) moved forward to the next line start (just past
// a CR LF, or the end of the source). Boundaries may repeat, giving empty pieces.
std::vector<size_t> LineStartsAtOrAfter(automation::TextView source, std::span<const size_t> targets);

class TaskCrew;
struct LineSearch;

// LineStartsAtOrAfter for targets every `pieceUnits` units, without the repeats. A line that runs
// on past a target is searched on the threads of `crew`, when one is given, from the first target
// it holds on; with `longLine`, the first such line is searched as CutsInsideLongLines searches
// it, from its start in stretches of `stretchUnits`, kept in `longLine` for the cuts.
std::vector<size_t> PieceBoundaries(automation::TextView source, TaskCrew* crew = nullptr,
                                    size_t pieceUnits = kPieceUnits, LineSearch* longLine = nullptr,
                                    size_t stretchUnits = 0);

// The same boundaries, each moved on past any line that may carry the accurate lexer's state into
// the next (one that ends in "_" and blanks): a piece then starts, as the text does, with no
// statement or comment going on.
std::vector<size_t> StatelessLineStarts(automation::TextView source, std::vector<size_t> boundaries);

// Whether the line in front of the line start `at` may carry the accurate lexer's state into the
// line at `at`: it ends in "_" and blanks.
bool PreviousLineMayGoOn(automation::TextView source, size_t at);

// Hands `out` in order the pieces of what LineColorizer::EscapeAndColorize through a CodeWriter
// with `lineBreak` appends (`tabReplacement` free of CR and LF), converting the pieces that `boundaries` (line
// starts, ascending) cut on `workers` threads. Each worker looks keywords up in its own copy of
// `keyWords`; `markup` and the source are only read. Errors of the first failing piece in source
// order are raised on the calling thread.
void EscapeAndColorizeInPieces(automation::TextView source, automation::TextView tabReplacement, const Markup& markup,
                               const KeyWordTable& keyWords, automation::TextView lineBreak, PieceSink& out,
                               std::span<const size_t> boundaries, size_t workers, TaskCrew* crew = nullptr);

// The same for what ConvertWithOptions through a CodeWriter with `lineBreak` appends, for
// options with line ends that stay put, converting the pieces that `boundaries` (from
// StatelessLineStarts; without line numbers also CutsInsideLongLines, or SeedCutsInsideLongLines)
// cut on `workers` threads (the helpers of `crew`, when one is given); line numbers count on from
// piece to piece.
void ConvertWithOptionsInPieces(automation::TextView source, automation::TextView tabReplacement,
                                const Markup& markup, const ConversionOptions& options, const KeyWordTable& keyWords,
                                automation::TextView lineBreak, PieceSink& out,
                                std::span<const size_t> boundaries, size_t workers, TaskCrew* crew = nullptr);

// The same with pieces of about kPieceUnits and ConversionWorkers(source.size()) workers, one
// included; returns false, having done nothing, for a source below `minUnits` (the caller then
// converts it on its own thread in one go), and for options whose pieces would not give one
// thread's text. A `crew` kept from the reading (threads started once) serves as the workers
// where several take part; it is dismissed then.
bool EscapeAndColorizeInParallel(automation::TextView source, automation::TextView tabReplacement,
                                 const Markup& markup, const KeyWordTable& keyWords, automation::TextView lineBreak,
                                 PieceSink& out, size_t minUnits = kParallelMinUnits, TaskCrew* crew = nullptr);
bool ConvertWithOptionsInParallel(automation::TextView source, automation::TextView tabReplacement,
                                  const Markup& markup, const ConversionOptions& options,
                                  const KeyWordTable& keyWords, automation::TextView lineBreak, PieceSink& out,
                                  size_t minUnits = kParallelMinUnits, TaskCrew* crew = nullptr);

}  // namespace vindral
