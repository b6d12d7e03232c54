#include "MarkupPreview.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace {

QString Escaped(QStringView text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '&') {
      // A character reference is kept as the reader sees it; a lone "&" is escaped.
      static const QRegularExpression reference("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});");
      const QRegularExpressionMatch match =
          reference.match(text, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      out += match.hasMatch() ? QString("&") : QString("&amp;");
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "<br>";
      ++i;
    } else if (c == '\n' || c == '\r') {
      out += "<br>";
    } else {
      out += c;
    }
  }
  return out;
}

// A colour a forum takes: #rgb, #rrggbb or a colour name.
bool IsColour(const QString& value) {
  static const QRegularExpression colour("^(#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6}|[A-Za-z]{1,20})$");
  return colour.match(value).hasMatch();
}

// A font name for a quoted CSS string: no quotes, backslashes, angle brackets or line ends.
bool IsFontName(const QString& value) {
  static const QRegularExpression font("^[^\"'\\\\<>&;{}\\r\\n]{1,100}$");
  return !value.trimmed().isEmpty() && font.match(value).hasMatch();
}

bool IsSize(const QString& value) {
  static const QRegularExpression size("^[1-9][0-9]?$");
  return size.match(value).hasMatch();
}

struct Tag {
  QString name;   // lower case
  QString value;  // after "=", quotes removed
  bool hasValue = false;
  bool closing = false;
};

// The HTML that opens `tag`, or an empty text when it is not one this preview knows.
QString OpeningHtml(const Tag& tag) {
  if (!tag.hasValue) {
    if (tag.name == "b" || tag.name == "i" || tag.name == "u" || tag.name == "s") return "<" + tag.name + ">";
    return QString();
  }
  if (tag.name == "color" && IsColour(tag.value)) return "<span style=\"color:" + tag.value + "\">";
  if (tag.name == "font" && IsFontName(tag.value))
    return "<span style=\"font-family:'" + tag.value.trimmed().toHtmlEscaped() + "'\">";
  if (tag.name == "size" && IsSize(tag.value)) return "<span style=\"font-size:" + tag.value + "pt\">";
  return QString();
}

QString ClosingHtml(const QString& name) { return name == "color" || name == "font" || name == "size" ? "</span>" : "</" + name + ">"; }

// The tag at `text`'s start ("[name]", "[name=value]" or "[/name]"), with its length.
bool ReadTag(QStringView text, Tag& tag, qsizetype& length) {
  static const QRegularExpression pattern("^\\[(/?)([A-Za-z]{1,10})(?:=(\"?)([^\\]\\[\"]*)\\3)?\\]");
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return false;
  tag.closing = !match.captured(1).isEmpty();
  tag.name = match.captured(2).toLower();
  tag.hasValue = match.capturedStart(4) >= 0;
  tag.value = match.captured(4);
  if (tag.closing && tag.hasValue) return false;
  length = match.capturedLength(0);
  return true;
}

}  // namespace

MarkupKind KindOf(const QString& document) {
  static const QRegularExpression start("^\\s*<[A-Za-z!/]");
  static const QRegularExpression forumTag("\\[/?(color|font|size|b|i|u|s|hr)(=[^\\]\\[]*)?\\]",
                                           QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag("<[A-Za-z!/]");
  if (document.contains(start)) return MarkupKind::Html;
  if (document.contains(forumTag)) return MarkupKind::BBCode;
  return document.contains(tag) ? MarkupKind::Html : MarkupKind::BBCode;
}

QString BbCodeToHtml(const QString& document) {
  QString html;
  std::vector<QString> open;  // names of the open elements, innermost last
  qsizetype textStart = 0;
  qsizetype i = 0;
  const QStringView text(document);
  while (i < text.size()) {
    if (text[i] != '[') {
      ++i;
      continue;
    }
    Tag tag;
    qsizetype length = 0;
    QString element;
    if (ReadTag(text.mid(i), tag, length)) {
      if (tag.closing) {
        for (size_t depth = open.size(); depth > 0; --depth) {
          if (open[depth - 1] != tag.name) continue;
          // Closing an outer element closes those inside it first, as a browser would.
          while (open.size() >= depth) {
            element += ClosingHtml(open.back());
            open.pop_back();
          }
          break;
        }
      } else if (tag.name == "hr" && !tag.hasValue) {
        element = "<hr>";
      } else {
        element = OpeningHtml(tag);
        if (!element.isEmpty()) open.push_back(tag.name);
      }
    }
    if (element.isEmpty()) {
      ++i;
      continue;
    }
    html += Escaped(text.mid(textStart, i - textStart));
    html += element;
    i += length;
    textStart = i;
  }
  html += Escaped(text.mid(textStart));
  while (!open.empty()) {
    html += ClosingHtml(open.back());
    open.pop_back();
  }
  return html;
}

QString AsciiHtml(const QString& html) {
  QString out;
  out.reserve(html.size());
  for (qsizetype i = 0; i < html.size(); ++i) {
    const char16_t unit = html[i].unicode();
    if (unit < 128) {
      out += html[i];
      continue;
    }
    char32_t code = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < html.size() && html[i + 1].isLowSurrogate()) {
      code = QChar::surrogateToUcs4(unit, html[i + 1].unicode());
      ++i;
    }
    out += "&#" + QString::number(static_cast<uint>(code)) + ";";
  }
  return out;
}
