#pragma once
// The HTML of a project site that is not source code: the index, the section of a page that lists
// its declarations and their uses, the shared stylesheet. Everything is UTF-8; every name that
// comes from the project is escaped where it is written.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "automation/Text.h"
#include "vindral/Project.h"

namespace vindral::site {

inline constexpr std::string_view kStyleSheetName = "codetint-site.css";

// Text for HTML element content or an attribute value.
std::string Escaped(std::string_view utf8);
// A relative path as a URL path: "/" between segments, each percent-encoded where it must be.
std::string UrlOf(const std::filesystem::path& relative);
// `text` as ASCII bytes: every other character as a numeric character reference (a lone
// surrogate as U+FFFD).
std::string AsciiWithReferences(automation::TextView text);
// "../" once per folder of `pagePath`: from the page back to the site's root.
std::string RootFrom(const std::filesystem::path& pagePath);

struct Target {
  std::string label;  // "Module1.bas:12" or a name
  std::string url;    // relative to the page that links
};

struct DeclarationEntry {
  std::string name;
  std::string kind;  // "Sub", "Function", ...
  uint32_t line;
  std::vector<Target> usedIn;
};

struct IndexFile {
  std::filesystem::path page;  // relative to the root
  std::string title;           // the source's path in its project
  SourceKind kind;
  std::vector<DeclarationEntry> declarations;
};

std::string StyleSheet();
std::string IndexPage(const std::string& projectName, const std::vector<IndexFile>& files,
                      const std::vector<Target>& unusedPublicProcedures);
// The header in front of a page's code: where it sits in the site, and the stylesheet.
std::string PageHeader(const std::string& projectName, const IndexFile& file);
// The page's declarations with their "Used in" lists, after its code.
std::string DeclarationsSection(const IndexFile& file);

}  // namespace vindral::site
