#include "vindral/InputText.h"

#include "FileHelpers.h"
#include "automation/CodePage.h"
#include "automation/Error.h"

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

Text DecodeSource(std::string_view bytes, std::string_view codePage) {
  if (bytes.starts_with(kUtf8Mark)) return automation::DecodeWith(bytes.substr(kUtf8Mark.size()), "UTF-8");
  if (codePage.empty()) return automation::DecodeAnsi(bytes);
  return automation::DecodeWith(bytes, codePage);
}

}  // namespace

Text WithCrLfLineEnds(TextView text) {
  size_t bareLineFeeds = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) ++bareLineFeeds;
  }
  if (bareLineFeeds == 0) return Text(text);
  Text result;
  result.reserve(text.size() + bareLineFeeds);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) result += u'\r';
    result += text[i];
  }
  return result;
}

Text InputTextFromBytes(std::string_view bytes, std::string_view codePage) {
  return WithCrLfLineEnds(DecodeSource(bytes, codePage));
}

Text ReadInputFile(TextView path, std::string_view codePage) {
  return InputTextFromBytes(files::ReadBytes(path), codePage);
}

}  // namespace vindral
