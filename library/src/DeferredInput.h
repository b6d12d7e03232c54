#pragma once
// The input file a conversion object reads when its text is first wanted (Convert::DeferInputFile).
#include <memory>
#include <string>

#include "FileHelpers.h"
#include "automation/Text.h"
#include "vindral/Convert.h"

namespace vindral {

struct Convert::DeferredInput {
  std::unique_ptr<files::InputFile> file;  // opened, read from its start
  automation::Text path;                    // as messages name it
  std::string codePage;
};

}  // namespace vindral
