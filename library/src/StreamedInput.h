#pragma once
// A regular source file in the byte forms (no byte-order mark or the UTF-8 one; no code page named
// but the ANSI one) decoded into a builder a stretch at a time through one small buffer, so that
// the file's bytes are never all held at once:
//
//   files::InputFile file(path);
//   switch (AppendStreamed(builder, file, codePage)) {
//     case StreamOutcome::Appended: ...        // the text is in the builder, counted as one Append
//     case StreamOutcome::HoldsNul: ...        // decoded, but not taken in
//     case StreamOutcome::NeedsWholeFile: ...  // not for streaming: nothing was taken in
//   }
//
// The text is the one the whole-buffer decoding in InputText.cpp gives, which stays its plain
// twin. File errors raise as files::ReadBytes raises them, 6 for a text too long for the builder;
// on any error the builder's text and capacity stay as they were.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FileHelpers.h"
#include "SourceDecoder.h"
#include "automation/Text.h"
#include "vindral/StringBuilder.h"

namespace vindral {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

struct StreamOptions {
  // Small enough to stay in cache between the read and the two passes of the decoding.
  static constexpr size_t kStretchBytes = size_t{1} << 20;
  // Any shorter and a stretch might hold no place to end at that splits no character.
  static constexpr size_t kMinStretchBytes = 8;

  bool stream = true;  // false: the whole file read first and decoded in one go
  size_t stretchBytes = kStretchBytes;
  ByteLoop loop = WidestByteLoop();
  size_t unitLimit = 0;  // units the builder may take in; 0: as many as its 32-bit count allows
};

enum class StreamOutcome : uint8_t { Appended, HoldsNul, NeedsWholeFile };

// Appends the text of `file`, read from its start, to `builder` when it is in the byte forms;
// else NeedsWholeFile, as for UTF-8 that breaks after a UTF-8 mark (its broken bytes then become
// U+FFFD) and for a code page that is unknown, having taken nothing in.
StreamOutcome AppendStreamed(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                             const StreamOptions& options = StreamOptions());

// AppendInputFile with `options`: tests force short stretches, or the whole-buffer path.
void AppendInputFileWith(StringBuilder& builder, automation::TextView path, std::string_view codePage,
                         const StreamOptions& options);

}  // namespace vindral
