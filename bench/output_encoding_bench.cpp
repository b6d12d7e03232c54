// Encoding a large converted document (~32 M characters of HTML, mostly ASCII, indents of no-break
// spaces, a few characters above 32767) into the bytes of an output file; and a piece of the
// output for ordinary code, which holds none above U+07FF. The whole-copy encoder
// (EncodeAnsi, one string as long as the output) against the piece-wise one through its 64 KiB
// buffer, for each of its ASCII copy loops, one piece encoded apart as the streamed conversion's
// workers do, and the whole output file written both ways. Reports
// characters per second (chars_per_s).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <string>

#include "TextEncoder.h"
#include "automation/CodePage.h"
#include "automation/Text.h"
#include "vindral/OutputFile.h"

namespace {

using automation::Text;
using vindral::AsciiCopy;
using vindral::TextEncoder;

constexpr size_t kDocumentCharacters = 32u << 20;

const Text& Document() {
  static const Text document = [] {
    const char16_t* const kLines[] = {
        u"<span style=\"color:#00007F\">Private Sub </span>Form_Load()<br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0<span style=\"color:#00007F\">Dim </span>count <span "
        u"style=\"color:#00007F\">As Long</span><br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0total = total + values(count) * 2&#38; "
        u"<span style=\"color:#007F00\">' running sum</span><br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0caption = \"\uAC00\uB098\" &#38; name<br>\r\n",
        u"<span style=\"color:#00007F\">End Sub</span><br>\r\n",
    };
    std::mt19937 random(5);
    Text text;
    text.reserve(kDocumentCharacters + 200);
    while (text.size() < kDocumentCharacters) text += kLines[random() % std::size(kLines)];
    return text;
  }();
  return document;
}

// Codetint's own HTML for ordinary code: no character from U+0800 on, indents of no-break spaces.
const Text& CodeDocument() {
  static const Text document = [] {
    const char16_t* const kLines[] = {
        u"<span style=\"color:#000080\">Private</span> <span style=\"color:#000080\">Sub</span> "
        u"Command1_Click()<br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0<span style=\"color:#000080\">Dim</span> i <span "
        u"style=\"color:#000080\">As</span> <span style=\"color:#000080\">Long</span>, total <span "
        u"style=\"color:#000080\">As</span> <span style=\"color:#000080\">Double</span><br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0\u00A0total = total + values(i) * 2 <span "
        u"style=\"color:#008000\">' running sum</span><br>\r\n",
        u"\u00A0\u00A0\u00A0\u00A0caption = <span style=\"color:#A31515\">&quot;Total: &quot;</span> &amp; "
        u"Format$(total)<br>\r\n",
        u"<span style=\"color:#000080\">End</span> <span style=\"color:#000080\">Sub</span><br>\r\n",
    };
    std::mt19937 random(7);
    Text text;
    while (text.size() < (256u << 10)) text += kLines[random() % std::size(kLines)];
    return text;
  }();
  return document;
}

void Report(benchmark::State& state) {
  state.counters["chars_per_s"] = benchmark::Counter(static_cast<double>(Document().size()),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}

// Before: the whole output as one byte string, as the file writer used to take it.
void BM_WholeCopyEncodeAnsi(benchmark::State& state) {
  const Text& document = Document();
  for (auto _ : state) {
    std::string bytes = automation::EncodeAnsi(document);
    benchmark::DoNotOptimize(bytes.data());
  }
  Report(state);
}
BENCHMARK(BM_WholeCopyEncodeAnsi)->Unit(benchmark::kMillisecond);

void BM_PiecesEncode(benchmark::State& state, const char* codePage, AsciiCopy copy) {
  const Text& document = Document();
  TextEncoder encoder(codePage, copy);
  size_t total = 0;
  for (auto _ : state) {
    encoder.Encode(document, [&](std::string_view piece) {
      total += piece.size();
      benchmark::DoNotOptimize(piece.data());
    });
  }
  benchmark::DoNotOptimize(total);
  Report(state);
}
BENCHMARK_CAPTURE(BM_PiecesEncode, Windows1252_Plain, "windows-1252", AsciiCopy::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Windows1252_Sse2, "windows-1252", AsciiCopy::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Windows1252_Avx2, "windows-1252", AsciiCopy::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Utf8_Plain, "", AsciiCopy::Plain)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Utf8_Sse2, "", AsciiCopy::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Utf8_Avx2, "", AsciiCopy::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Utf8_Avx512, "", AsciiCopy::Avx512)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PiecesEncode, Icu_Windows1251, "windows-1251", AsciiCopy::Plain)->Unit(benchmark::kMillisecond);

// One converted piece as a worker encodes it, again and again, so that it stays in the cache: what
// encoding costs the streamed conversion beside the conversion itself.
void EncodeApartAgain(benchmark::State& state, automation::TextView piece, const char* codePage, AsciiCopy copy) {
  const TextEncoder encoder(codePage, copy);
  vindral::EncodedPiece bytes;
  for (auto _ : state) {
    encoder.EncodeApart(piece, bytes);
    benchmark::DoNotOptimize(bytes.data.get());
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(static_cast<double>(piece.size()), benchmark::Counter::kIsIterationInvariantRate);
}
void BM_EncodeApartHotPiece(benchmark::State& state, const char* codePage, AsciiCopy copy) {
  EncodeApartAgain(state, automation::TextView(Document()).substr(0, 256u << 10), codePage, copy);
}
// The same for a piece of codetint's own output for ordinary code.
void BM_EncodeApartCodePiece(benchmark::State& state, AsciiCopy copy) {
  EncodeApartAgain(state, CodeDocument(), "", copy);
}
BENCHMARK_CAPTURE(BM_EncodeApartCodePiece, Utf8_Avx2, AsciiCopy::Avx2);
BENCHMARK_CAPTURE(BM_EncodeApartCodePiece, Utf8_Avx512, AsciiCopy::Avx512);

BENCHMARK_CAPTURE(BM_EncodeApartHotPiece, Utf8_Plain, "", AsciiCopy::Plain);
BENCHMARK_CAPTURE(BM_EncodeApartHotPiece, Utf8_Sse2, "", AsciiCopy::Sse2);
BENCHMARK_CAPTURE(BM_EncodeApartHotPiece, Utf8_Avx2, "", AsciiCopy::Avx2);
BENCHMARK_CAPTURE(BM_EncodeApartHotPiece, Utf8_Avx512, "", AsciiCopy::Avx512);
BENCHMARK_CAPTURE(BM_EncodeApartHotPiece, Windows1252_Avx2, "windows-1252", AsciiCopy::Avx2);

// The whole output file as the programs write it (atomic replace, flushed to disk): before, the
// Windows-1252 copy of the document handed to the writer; after, the pieces straight into the file.
void BM_WriteOutputFile(benchmark::State& state, bool inPieces, const char* codePage) {
  const Text& document = Document();
  std::string folder = "/tmp/codetint-bench-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const Text path = automation::FromUtf8(folder + "/out.htm");
  const vindral::OutputEncoding encoding(codePage);
  for (auto _ : state) {
    if (inPieces) {
      vindral::WriteOutputFile(path, document, vindral::FileSet(), encoding);
    } else {
      vindral::WriteFileAtomically(path, automation::EncodeAnsi(document));
    }
  }
  std::filesystem::remove_all(folder);
  Report(state);
}
BENCHMARK_CAPTURE(BM_WriteOutputFile, WholeCopy_Windows1252, false, "windows-1252")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteOutputFile, Pieces_Windows1252, true, "windows-1252")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_WriteOutputFile, Pieces_Utf8, true, "")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
