#include "AnsiBytes.h"

#include <array>
#include <cstdint>

#include "automation/CodePage.h"

namespace vbscript::builtins {
namespace {

constexpr size_t kHighFirst = 0x80, kHighCount = 0x20;

// What the code page makes of the bytes 0x80..0x9F, taken from its decoder so the two agree.
const std::array<char16_t, kHighCount>& HighCharacters() {
  static const std::array<char16_t, kHighCount> table = [] {
    std::string bytes;
    for (size_t i = 0; i < kHighCount; ++i) bytes += static_cast<char>(kHighFirst + i);
    const automation::Text decoded = automation::DecodeAnsi(bytes);
    std::array<char16_t, kHighCount> characters{};
    for (size_t i = 0; i < kHighCount && i < decoded.size(); ++i) characters[i] = decoded[i];
    return characters;
  }();
  return table;
}

// The byte of `unit`, or -1 when the code page has none.
int ByteOf(char16_t unit) {
  if (unit < kHighFirst || (unit >= kHighFirst + kHighCount && unit <= 0xFF)) return unit;
  const auto& high = HighCharacters();
  for (size_t i = 0; i < high.size(); ++i)
    if (high[i] == unit) return static_cast<int>(kHighFirst + i);
  return -1;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string AnsiBytes(automation::TextView text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int byte = ByteOf(text[i]);
    if (byte >= 0) {
      bytes += static_cast<char>(static_cast<uint8_t>(byte));
      continue;
    }
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
    bytes += '?';
  }
  return bytes;
}

}  // namespace vbscript::builtins
