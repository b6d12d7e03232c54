#pragma once
// Creation of conversion objects with the keywords script of a given library folder.
#include "automation/Ref.h"
#include "automation/Text.h"

namespace vindral {

class Convert;

// Creates a conversion object whose keywords script is `folder` + "Resources\Keywords.vbs";
// `folder` ends in "\". CreateConvert() passes the library folder.
automation::Ref<Convert> CreateConvertIn(const automation::Text& folder);

}  // namespace vindral
