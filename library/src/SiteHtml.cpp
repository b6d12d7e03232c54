#include "SiteHtml.h"

#include <array>

namespace vindral::site {

namespace fs = std::filesystem;

namespace {

struct KindGroup {
  SourceKind kind;
  const char* heading;
};
// The index lists the kinds in this order.
constexpr std::array<KindGroup, 7> kGroups = {{
    {SourceKind::Form, "Forms"},
    {SourceKind::Module, "Modules"},
    {SourceKind::Class, "Classes"},
    {SourceKind::UserControl, "User controls"},
    {SourceKind::PropertyPage, "Property pages"},
    {SourceKind::Designer, "Designers"},
    {SourceKind::DotNet, "VB.NET files"},
}};

// Narrows the index to the files and procedures whose names hold the typed text.
constexpr std::string_view kFilterScript = R"(<script>
const filter = document.getElementById('filter');
filter.addEventListener('input', () => {
  const text = filter.value.trim().toLowerCase();
  for (const file of document.querySelectorAll('li.file')) {
    const fileHit = file.dataset.name.toLowerCase().includes(text);
    let any = false;
    for (const proc of file.querySelectorAll('li.declaration')) {
      const hit = fileHit || proc.dataset.name.toLowerCase().includes(text);
      proc.hidden = !hit;
      any = any || hit;
    }
    file.hidden = !(fileHit || any);
  }
  for (const group of document.querySelectorAll('section.kind'))
    group.hidden = !group.querySelector('li.file:not([hidden])');
});
</script>
)";

void AppendDeclarationLink(std::string& html, const std::string& pageUrl, const DeclarationEntry& d) {
  html += "<a href=\"" + Escaped(pageUrl) + "#L" + std::to_string(d.line) + "\">" + Escaped(d.name) + "</a>";
}

}  // namespace

std::string Escaped(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string UrlOf(const fs::path& relative) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const fs::path& part : relative) {
    if (!url.empty()) url += '/';
    for (const char c : part.string()) {
      const unsigned char u = static_cast<unsigned char>(c);
      const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                         c == '-' || c == '_' || c == '.' || c == '~';
      if (plain) {
        url += c;
      } else {
        url += '%';
        url += kHex[u >> 4];
        url += kHex[u & 15];
      }
    }
  }
  return url;
}

std::string AsciiWithReferences(automation::TextView text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    char32_t code = c;
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      code = 0xFFFD;
    }
    out += "&#" + std::to_string(static_cast<uint32_t>(code)) + ";";
  }
  return out;
}

std::string RootFrom(const fs::path& pagePath) {
  std::string root;
  const std::filesystem::path folder = pagePath.parent_path();
  for (auto part = folder.begin(); part != folder.end(); ++part) root += "../";
  return root;
}

std::string StyleSheet() {
  return "body.site-index, nav.site, section.declarations {\n"
         "  font-family: system-ui, sans-serif; font-size: 11pt; white-space: normal;\n"
         "}\n"
         "nav.site { margin-bottom: 8px; }\n"
         "a.line-anchor { color: inherit; text-decoration: none; }\n"
         "span.line-number { color: #808080; }\n"
         "a.line-anchor:target, a.line-anchor:hover { background: #FFF3B0; }\n"
         "a.ref { color: inherit; text-decoration: underline dotted; }\n"
         "a.ref:hover { text-decoration: underline; }\n"
         "details.designer > summary { cursor: pointer; color: #606060; font-style: italic; }\n"
         "section.declarations { margin-top: 16px; border-top: 1px solid #C0C0C0; }\n"
         "section.declarations li { margin: 2px 0; }\n"
         "section.declarations .kind, .index .kind-label { color: #606060; }\n"
         "#filter { font-size: 11pt; width: 24em; padding: 2px 4px; }\n"
         "ul.declarations { margin: 0; }\n";
}

std::string IndexPage(const std::string& projectName, const std::vector<IndexFile>& files,
                      const std::vector<Target>& unusedPublicProcedures) {
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                     Escaped(projectName) + "</title>\n<link rel=\"stylesheet\" href=\"" +
                     std::string(kStyleSheetName) + "\">\n</head>\n<body class=\"site-index\">\n<h1>" +
                     Escaped(projectName) + "</h1>\n" +
                     "<input id=\"filter\" type=\"search\" placeholder=\"Filter files and procedures\" "
                     "aria-label=\"Filter files and procedures\">\n";
  for (const KindGroup& group : kGroups) {
    std::string items;
    for (const IndexFile& file : files) {
      if (file.kind != group.kind) continue;
      const std::string url = UrlOf(file.page);
      items += "<li class=\"file\" data-name=\"" + Escaped(file.title) + "\"><a href=\"" + Escaped(url) + "\">" +
               Escaped(file.title) + "</a>";
      if (!file.declarations.empty()) {
        items += "\n<ul class=\"declarations\">\n";
        for (const DeclarationEntry& d : file.declarations) {
          items += "<li class=\"declaration\" data-name=\"" + Escaped(d.name) + "\">";
          AppendDeclarationLink(items, url, d);
          items += " <span class=\"kind-label\">" + Escaped(d.kind) + "</span></li>\n";
        }
        items += "</ul>";
      }
      items += "</li>\n";
    }
    if (items.empty()) continue;
    html += "<section class=\"kind\">\n<h2>" + std::string(group.heading) + "</h2>\n<ul>\n" + items +
            "</ul>\n</section>\n";
  }
  html += "<section id=\"unused\">\n<h2>Unused public procedures</h2>\n";
  if (unusedPublicProcedures.empty()) {
    html += "<p>None.</p>\n";
  } else {
    html += "<ul>\n";
    for (const Target& target : unusedPublicProcedures)
      html += "<li><a href=\"" + Escaped(target.url) + "\">" + Escaped(target.label) + "</a></li>\n";
    html += "</ul>\n";
  }
  html += "</section>\n";
  html += kFilterScript;
  html += "</body>\n</html>\n";
  return html;
}

std::string PageHeader(const std::string& projectName, const IndexFile& file) {
  const std::string root = RootFrom(file.page);
  return "<link rel=\"stylesheet\" href=\"" + root + std::string(kStyleSheetName) + "\">\n<nav class=\"site\"><a href=\"" +
         root + "index.html\">" + Escaped(projectName) + "</a> / " + Escaped(file.title) + "</nav>\n";
}

std::string DeclarationsSection(const IndexFile& file) {
  if (file.declarations.empty()) return {};
  std::string html = "<section class=\"declarations\">\n<h2>Declarations</h2>\n<ul>\n";
  for (const DeclarationEntry& d : file.declarations) {
    html += "<li id=\"use-L" + std::to_string(d.line) + "\">";
    AppendDeclarationLink(html, "", d);
    html += " <span class=\"kind\">" + Escaped(d.kind) + "</span>: ";
    if (d.usedIn.empty()) {
      html += "not used";
    } else {
      html += "Used in ";
      for (size_t i = 0; i < d.usedIn.size(); ++i) {
        if (i) html += ", ";
        html += "<a href=\"" + Escaped(d.usedIn[i].url) + "\">" + Escaped(d.usedIn[i].label) + "</a>";
      }
    }
    html += "</li>\n";
  }
  html += "</ul>\n</section>\n";
  return html;
}

}  // namespace vindral::site
