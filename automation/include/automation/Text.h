#pragma once
// Text as the automation run time carries it: UTF-16 code units.
#include <cstdint>
#include <string>
#include <string_view>

namespace automation {

using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 <-> UTF-16 for the edges of the system (command lines, messages, Qt).
Text FromUtf8(std::string_view utf8);
std::string ToUtf8(TextView text);

// Locale-independent decimal text of an integer.
Text DecimalText(int64_t value);

}  // namespace automation
