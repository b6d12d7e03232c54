#pragma once
// One page of a project site: the source coloured by a conversion script in accurate mode, every
// line numbered and anchored ("#L12"), words that name a declaration linked to it, a designer
// block folded, and the page's declarations with their uses after the code.
//
//   std::string html = RenderSitePage(convert, u"HTML Document.vbs", "Inventory", entry, lines, index,
//                                     [&](size_t file) { return UrlFromThisPageTo(file); });
#include <functional>
#include <string>

#include "CrossReference.h"
#include "SiteHtml.h"
#include "automation/Text.h"

namespace vindral {

class Convert;

// The number of leading lines of a form, control, page or designer file that only the designer
// reads (VERSION, the Begin ... End block, Attribute lines); 0 when there are none.
size_t DesignerBlockLength(const std::vector<automation::Text>& lines);

// The page as UTF-8. `pageUrlOf(file)` is the URL of another file's page from this one. Runs the
// script with `convert` (errors reach the caller).
std::string RenderSitePage(Convert& convert, automation::TextView script, const std::string& projectName,
                           const site::IndexFile& entry, const SourceLines& source, const CrossReference& index,
                           const std::function<std::string(size_t file)>& pageUrlOf, bool foldDesigner);

}  // namespace vindral
