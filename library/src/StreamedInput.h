#pragma once
// A regular source file in the byte forms (no byte-order mark or the UTF-8 one; no code page named
// but the ANSI one) decoded into a builder a stretch at a time, so that the file's bytes are never
// all held at once. One worker reads and decodes its stretches through one small buffer; several
// read theirs twice, each through a buffer of its own: first to scan them (is it UTF-8? how many
// units?), then, at the offsets those counts give, to decode them straight into the builder.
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
// on any error the builder's text and capacity stay as they were. A file that changes between the
// two readings of the workers, or is longer or shorter than it was at opening, NeedsWholeFile.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "FileHelpers.h"
#include "SourceDecoder.h"
#include "automation/Text.h"
#include "vindral/StringBuilder.h"

namespace vindral {

class LongLineCutter;
class TaskCrew;

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
inline constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
inline constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

struct StreamOptions {
  // Small enough to stay in cache between the read and the two passes of the decoding.
  static constexpr size_t kStretchBytes = size_t{1} << 20;
  // A worker's stretch stays in its core's own cache from the read to the scan (or the decoding),
  // and the workers' buffers together are a small part of a large file.
  static constexpr size_t kWorkerStretchBytes = size_t{256} << 10;
  // Any shorter and a stretch might hold no place to end at that splits no character.
  static constexpr size_t kMinStretchBytes = 8;

  bool stream = true;  // false: the whole file read first and decoded in one go
  size_t stretchBytes = 0;  // 0: kStretchBytes on one worker, kWorkerStretchBytes on several
  ByteLoop loop = WidestByteLoop();
  // Threads kept for the conversion that follows, to read and decode on; null: threads of its own.
  TaskCrew* crew = nullptr;
  size_t unitLimit = 0;  // units the builder may take in; 0: as many as its 32-bit count allows
  size_t workers = 0;    // 0: ConversionWorkers of the file's size
  std::function<void()> betweenReadings;  // for tests: changes the file after the workers' scan
};

enum class StreamOutcome : uint8_t { Appended, HoldsNul, NeedsWholeFile };

// Appends the text of `file`, read from its start, to `builder` when it is in the byte forms;
// else NeedsWholeFile, as for UTF-8 that breaks after a UTF-8 mark (its broken bytes then become
// U+FFFD) and for a code page that is unknown, having taken nothing in.
StreamOutcome AppendStreamed(StringBuilder& builder, files::InputFile& file, std::string_view codePage,
                             const StreamOptions& options = StreamOptions());

// Takes a text that ConvertStreamed hands on, within the units decoded around it (`around`, which
// holds it), which may be read while it converts.
using StreamedConversion = std::function<void(automation::TextView text, automation::TextView around)>;

// The text AppendStreamed would append for `file`, handed to `convert` on the calling thread as it
// is decoded, in texts that end where a line starts and no line in front goes on past (a stretch
// of lines, the last one of them up to the text end; empty when the text ends with a line end),
// so that each converts as a text of its own. NeedsWholeFile comes before any text: for the files
// AppendStreamed takes whole, and for UTF-8 by its mark that breaks further on. HoldsNul comes in
// place of the first text with a NUL in it. The form of a file without a mark or a code page is
// settled at its first stretch that is not ASCII, by reading the rest of the file ahead. A file
// that changes under the reading is error 57 when it shows; errors of `convert` go through.
// With a `cutter`, a line of its own longer than a piece goes on in texts that end at its cuts.
StreamOutcome ConvertStreamed(files::InputFile& file, std::string_view codePage,
                              const StreamedConversion& convert,
                              const StreamOptions& options = StreamOptions(), LongLineCutter* cutter = nullptr);

// AppendInputFile with `options`: tests force short stretches, or the whole-buffer path.
void AppendInputFileWith(StringBuilder& builder, automation::TextView path, std::string_view codePage,
                         const StreamOptions& options);
// The file `path` opened for AppendOpenedInputFile: a folder refused as AppendInputFile refuses it.
std::unique_ptr<files::InputFile> OpenInputFile(automation::TextView path);
// AppendInputFileWith for `file`, opened from `path` (which messages name), read from its start.
void AppendOpenedInputFile(StringBuilder& builder, files::InputFile& file, automation::TextView path,
                           std::string_view codePage, const StreamOptions& options = StreamOptions());
// The error AppendInputFile raises for a file whose text holds NUL characters.
[[noreturn]] void RaiseNulCharacters(automation::TextView path);

}  // namespace vindral
