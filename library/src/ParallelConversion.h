#pragma once
// Escaping and colorizing a large source on several threads. No state passes from one line to the
// next (the escaper's start-of-line space rule looks only at the line itself), so line-aligned
// pieces convert independently: workers convert pieces into their own buffers, and the calling
// thread appends them to the output in order as their turn comes, then frees them. Appending the
// same text in other pieces gives the builder the same text and the same chunked capacity.
#include <cstddef>
#include <span>
#include <vector>

#include "automation/Text.h"

namespace vindral {

class KeyWordTable;
class StringBuilder;
struct ConversionOptions;
struct Markup;

// Source units below which a conversion stays on the calling thread.
inline constexpr size_t kParallelMinUnits = size_t{1} << 20;
// Source units of one piece, before it is moved to the next line start.
inline constexpr size_t kPieceUnits = size_t{1} << 16;
// Workers at most, whatever the core count: past this the calling thread, which copies every
// piece into the output, is what bounds the speed.
inline constexpr size_t kMaxWorkers = 8;

// The workers a conversion of `sourceUnits` units uses: 1 below kParallelMinUnits, else one per
// core (bounded by kMaxWorkers and the number of pieces).
size_t ConversionWorkers(size_t sourceUnits);

// Piece boundaries: each of `targets` (ascending) moved forward to the next line start (just past
// a CR LF, or the end of the source). Boundaries may repeat, giving empty pieces.
std::vector<size_t> LineStartsAtOrAfter(automation::TextView source, std::span<const size_t> targets);

// The same boundaries, each moved on past any line that may carry the accurate lexer's state into
// the next (one that ends in "_" and blanks): a piece then starts, as the text does, with no
// statement or comment going on.
std::vector<size_t> StatelessLineStarts(automation::TextView source, std::vector<size_t> boundaries);

// Appends to `out` what LineColorizer::EscapeAndColorize through a CodeWriter with `lineBreak`
// appends (`tabReplacement` free of CR and LF), converting the pieces that `boundaries` (line
// starts, ascending) cut on `workers` threads. Each worker looks keywords up in its own copy of
// `keyWords`; `markup` and the source are only read. Errors of the first failing piece in source
// order are raised on the calling thread.
void EscapeAndColorizeInPieces(automation::TextView source, automation::TextView tabReplacement, const Markup& markup,
                               const KeyWordTable& keyWords, automation::TextView lineBreak, StringBuilder& out,
                               std::span<const size_t> boundaries, size_t workers);

// Appends to `out` what ConvertWithOptions through a CodeWriter with `lineBreak` appends, for
// options without line numbers and with line ends that stay put, converting the pieces that
// `boundaries` (from StatelessLineStarts) cut on `workers` threads.
void ConvertWithOptionsInPieces(automation::TextView source, automation::TextView tabReplacement,
                                const Markup& markup, const ConversionOptions& options, const KeyWordTable& keyWords,
                                automation::TextView lineBreak, StringBuilder& out,
                                std::span<const size_t> boundaries, size_t workers);

// The same with pieces of about kPieceUnits and ConversionWorkers(source.size()) workers; returns
// false, having done nothing, for a source below kParallelMinUnits (the caller converts it whole).
// A larger one goes in pieces on one worker too: between pieces the calling thread runs
// automation::CheckInterruption(), so that the time limit of a script making the call holds.
bool EscapeAndColorizeInParallel(automation::TextView source, automation::TextView tabReplacement,
                                 const Markup& markup, const KeyWordTable& keyWords, automation::TextView lineBreak,
                                 StringBuilder& out);
bool ConvertWithOptionsInParallel(automation::TextView source, automation::TextView tabReplacement,
                                  const Markup& markup, const ConversionOptions& options,
                                  const KeyWordTable& keyWords, automation::TextView lineBreak, StringBuilder& out);

}  // namespace vindral
