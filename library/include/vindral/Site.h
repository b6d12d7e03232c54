#pragma once
// A whole VB project published as a browsable, cross-linked site:
//
//   vindral::SiteOptions options;
//   options.output = "site";
//   vindral::SiteReport report = vindral::BuildSite({"Project1.vbp"}, options);
//   for (const std::string& problem : report.problems) std::cerr << problem << '\n';
//
// OUT gets index.html (the files by kind with their procedures, a filter box, the unused public
// procedures), one page per source file mirroring the project's folders ("Forms/Main.frm.html")
// and one shared stylesheet. Pages are coloured by the chosen HTML script, accurately and with
// line numbers; every line has an anchor ("#L120"), and words that name a declaration of the
// project link to it. A listed file that is missing or unreadable is a problem of the report and
// the rest of the site is still built. Failures that stop the whole site (no project could be
// read, the script fails, OUT cannot be made) raise numbered errors.
#include <filesystem>
#include <string>
#include <vector>

#include "automation/Text.h"

namespace vindral {

struct SiteOptions {
  std::filesystem::path output;
  automation::Text script = u"HTML Document.vbs";  // a conversion script of the Scripts folder
  unsigned jobs = 0;                               // workers; 0: one per core
  std::string encoding;                            // of the sources; empty: decided per file
};

struct SiteReport {
  size_t pages = 0;
  std::vector<std::string> problems;  // "Project1.vbp: Module1.bas: file not found"
};

SiteReport BuildSite(const std::vector<std::filesystem::path>& projects, const SiteOptions& options);

}  // namespace vindral
