#include "Lexer.h"

#include <cmath>

#include "automation/TextCase.h"

namespace vbscript {
namespace {

using automation::Variant;

struct Keyword {
  TextView text;
  Tok kind;
};

constexpr Keyword kKeywords[] = {
    {u"and", Tok::And},         {u"or", Tok::Or},         {u"xor", Tok::Xor},
    {u"eqv", Tok::Eqv},         {u"imp", Tok::Imp},       {u"not", Tok::Not},
    {u"mod", Tok::Mod},         {u"is", Tok::Is},         {u"new", Tok::New},
    {u"dim", Tok::Dim},         {u"redim", Tok::ReDim},   {u"erase", Tok::Erase},
    {u"const", Tok::Const},     {u"private", Tok::Private}, {u"public", Tok::Public},
    {u"sub", Tok::Sub},         {u"function", Tok::Function}, {u"property", Tok::Property},
    {u"byval", Tok::ByVal},     {u"byref", Tok::ByRef},   {u"end", Tok::End},
    {u"exit", Tok::Exit},       {u"call", Tok::Call},     {u"set", Tok::Set},
    {u"let", Tok::Let},         {u"with", Tok::With},     {u"if", Tok::If},
    {u"then", Tok::Then},       {u"else", Tok::Else},     {u"elseif", Tok::ElseIf},
    {u"select", Tok::Select},   {u"case", Tok::Case},     {u"for", Tok::For},
    {u"to", Tok::To},           {u"each", Tok::Each},     {u"in", Tok::In},
    {u"next", Tok::Next},       {u"do", Tok::Do},         {u"loop", Tok::Loop},
    {u"while", Tok::While},     {u"until", Tok::Until},   {u"wend", Tok::Wend},
    {u"on", Tok::On},           {u"nothing", Tok::Nothing}, {u"empty", Tok::Empty},
    {u"null", Tok::Null},       {u"true", Tok::True},     {u"false", Tok::False},
    {u"me", Tok::Me},           {u"class", Tok::Class},   {u"option", Tok::Option},
    {u"stop", Tok::Stop},
};

bool IsLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsIdentifierChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'_'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0xA0 || c == u'\f' || c == u'\v'; }
bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The word's reserved kind, or Identifier.
Tok ClassifyWord(TextView word) {
  if (word.size() < 2 || word.size() > 8) return Tok::Identifier;
  char16_t lower[8];
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    lower[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  }
  TextView folded(lower, word.size());
  for (const Keyword& k : kKeywords)
    if (folded == k.text) return k.kind;
  return Tok::Identifier;
}

class Lexer {
 public:
  explicit Lexer(const SourceText& source) : source_(source), text_(source.Text()) {}

  TokenList Run() {
    list_.tokens.reserve(text_.size() / 4 + 1);
    while (pos_ < text_.size()) {
      bool spaced = SkipBlanks();
      if (pos_ >= text_.size()) break;
      ReadToken(spaced);
    }
    Token end = StartToken(Tok::EndOfText, false);
    Push(end);
    return std::move(list_);
  }

 private:
  // Skips blanks and " _" continuations; true when anything was skipped.
  bool SkipBlanks() {
    size_t begin = pos_;
    for (;;) {
      while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
      if (pos_ < text_.size() && text_[pos_] == u'_' && IsContinuation()) continue;
      return pos_ != begin;
    }
  }

  // At "_": a continuation when only blanks follow up to the line end; consumes them and the line end.
  bool IsContinuation() {
    size_t p = pos_ + 1;
    while (p < text_.size() && IsBlank(text_[p])) ++p;
    if (p < text_.size() && !IsLineEnd(text_[p])) return false;
    if (p < text_.size()) p = SkipLineEnd(p);
    pos_ = p;
    return true;
  }

  size_t SkipLineEnd(size_t p) {
    if (text_[p] == u'\r' && p + 1 < text_.size() && text_[p + 1] == u'\n') p += 2;
    else ++p;
    ++line_;
    lineStart_ = p;
    return p;
  }

  Token StartToken(Tok kind, bool spaced) const {
    Token t;
    t.kind = kind;
    t.spaceBefore = spaced;
    t.line = line_;
    t.column = static_cast<int32_t>(pos_ - lineStart_) + 1;
    t.start = static_cast<uint32_t>(pos_);
    return t;
  }

  void Push(Token t) {
    t.length = static_cast<uint32_t>(pos_ - t.start);
    list_.tokens.push_back(t);
  }

  void PushLiteral(Token t, Variant value) {
    t.literal = static_cast<int32_t>(list_.literals.size());
    list_.literals.push_back(std::move(value));
    Push(t);
  }

  [[noreturn]] void Fail(int32_t number, const Token& at) { RaiseCompileError(number, source_, at.line, at.column); }

  Tok LastKind() const { return list_.tokens.empty() ? Tok::EndOfStatement : list_.tokens.back().kind; }

  void ReadToken(bool spaced) {
    char16_t c = text_[pos_];
    Token t = StartToken(Tok::EndOfText, spaced);
    if (IsLineEnd(c)) {
      pos_ = SkipLineEnd(pos_);
      t.kind = Tok::EndOfStatement;
      return Push(t);
    }
    if (c == u'\'') return SkipComment();
    if (IsLetter(c)) return ReadWord(t);
    // No member name starts with a digit, so "S.5" is S given .5.
    if (IsDigit(c) || (c == u'.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]) && LastKind() != Tok::Literal))
      return ReadNumber(t);
    switch (c) {
      case u'"': return ReadString(t);
      case u'[': return ReadBracketed(t);
      case u'#': return ReadDate(t);
      case u'&':
        if (RadixAhead(u'h', 16)) return ReadRadix(t, 16, 2);
        if (RadixAhead(u'o', 8)) return ReadRadix(t, 8, 2);
        if (pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) return ReadRadix(t, 8, 1);
        return Single(t, Tok::Ampersand);
      case u':': return Single(t, Tok::Colon);
      case u'(': return Single(t, Tok::LParen);
      case u')': return Single(t, Tok::RParen);
      case u',': return Single(t, Tok::Comma);
      case u'.':
        // A line continued before ".member" goes on with the member chain (after a line that
        // ended the statement the chain is over anyway).
        if (t.spaceBefore && AtLineStart()) t.spaceBefore = false;
        return Single(t, Tok::Dot);
      case u'+': return Single(t, Tok::Plus);
      case u'-': return Single(t, Tok::Minus);
      case u'*': return Single(t, Tok::Star);
      case u'/': return Single(t, Tok::Slash);
      case u'\\': return Single(t, Tok::Backslash);
      case u'^': return Single(t, Tok::Caret);
      // "=>", "=<" and "><" are the other spellings of ">=", "<=" and "<>".
      case u'=':
        if (Next(u'>')) return Double(t, Tok::Ge);
        if (Next(u'<')) return Double(t, Tok::Le);
        return Single(t, Tok::Eq);
      case u'<':
        if (Next(u'>')) return Double(t, Tok::Ne);
        if (Next(u'=')) return Double(t, Tok::Le);
        return Single(t, Tok::Lt);
      case u'>':
        if (Next(u'=')) return Double(t, Tok::Ge);
        if (Next(u'<')) return Double(t, Tok::Ne);
        return Single(t, Tok::Gt);
      default: Fail(1032, t);
    }
  }

  bool Next(char16_t c) const { return pos_ + 1 < text_.size() && text_[pos_ + 1] == c; }
  bool AtLineStart() const {
    size_t p = pos_;
    while (p > 0 && IsBlank(text_[p - 1])) --p;
    return p > 0 && IsLineEnd(text_[p - 1]);
  }
  // "&h" or "&o" and a digit of that radix start a number; "&hold" is "&" and the word "hold".
  bool RadixAhead(char16_t letter, int radix) const {
    if (pos_ + 2 >= text_.size() || (text_[pos_ + 1] | 32) != letter) return false;
    const int digit = HexValue(text_[pos_ + 2]);
    return digit >= 0 && digit < radix;
  }
  void Single(Token t, Tok kind) { t.kind = kind; ++pos_; Push(t); }
  void Double(Token t, Tok kind) { t.kind = kind; pos_ += 2; Push(t); }

  void SkipComment() {
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
  }

  void ReadWord(Token t) {
    while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
    TextView word = text_.substr(t.start, pos_ - t.start);
    if (word.size() > 255) Fail(1030, t);
    // After a dot every word is a member name.
    t.kind = LastKind() == Tok::Dot && !t.spaceBefore ? Tok::Identifier : ClassifyWord(word);
    if (t.kind == Tok::Identifier && LastKind() != Tok::Dot && automation::EqualsNoCase(word, u"rem"))
      return SkipComment();
    Push(t);
  }

  void ReadBracketed(Token t) {
    ++pos_;
    while (pos_ < text_.size() && text_[pos_] != u']' && !IsLineEnd(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != u']') Fail(1007, t);
    ++pos_;
    t.kind = Tok::Identifier;
    Push(t);
  }

  void ReadString(Token t) {
    Text value;
    ++pos_;
    for (;;) {
      size_t run = pos_;
      while (pos_ < text_.size() && text_[pos_] != u'"' && !IsLineEnd(text_[pos_])) ++pos_;
      value.append(text_.substr(run, pos_ - run));
      if (pos_ >= text_.size() || IsLineEnd(text_[pos_])) Fail(1033, t);
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == u'"') {
        value.push_back(u'"');
        ++pos_;
        continue;
      }
      break;
    }
    t.kind = Tok::Literal;
    PushLiteral(t, Variant(std::move(value)));
  }

  void ReadDate(Token t) {
    size_t begin = ++pos_;
    while (pos_ < text_.size() && text_[pos_] != u'#' && !IsLineEnd(text_[pos_])) ++pos_;
    if (pos_ >= text_.size() || text_[pos_] != u'#') Fail(1002, t);
    double date = 0;
    if (!automation::ParseDate(text_.substr(begin, pos_ - begin), date)) Fail(1002, t);
    ++pos_;
    t.kind = Tok::Literal;
    PushLiteral(t, Variant::Date(date));
  }

  void ReadRadix(Token t, int radix, size_t prefix) {
    pos_ += prefix;
    uint64_t value = 0;
    size_t digits = 0;
    for (; pos_ < text_.size(); ++pos_) {
      int d = HexValue(text_[pos_]);
      if (d < 0 || d >= radix) break;
      value = value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFu) Fail(1031, t);
      ++digits;
    }
    if (digits == 0) Fail(1031, t);
    bool forceLong = pos_ < text_.size() && text_[pos_] == u'&';
    if (forceLong) ++pos_;
    t.kind = Tok::Literal;
    if (!forceLong && value <= 0xFFFF)
      PushLiteral(t, Variant(static_cast<int16_t>(static_cast<uint16_t>(value))));
    else
      PushLiteral(t, Variant(static_cast<int32_t>(static_cast<uint32_t>(value))));
  }

  void ReadNumber(Token t) {
    size_t begin = pos_;
    bool integral = true;
    while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    if (pos_ < text_.size() && text_[pos_] == u'.') {
      integral = false;
      ++pos_;
      while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == u'e' || text_[pos_] == u'E')) {
      size_t p = pos_ + 1;
      if (p < text_.size() && (text_[p] == u'+' || text_[p] == u'-')) ++p;
      if (p < text_.size() && IsDigit(text_[p])) {
        integral = false;
        pos_ = p;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) ++pos_;
      }
    }
    double value = 0;
    if (!automation::ParseNumber(text_.substr(begin, pos_ - begin), value) || !std::isfinite(value)) Fail(1031, t);
    t.kind = Tok::Literal;
    if (integral && value <= 32767) return PushLiteral(t, Variant(static_cast<int16_t>(value)));
    if (integral && value <= 2147483647.0) return PushLiteral(t, Variant(static_cast<int32_t>(value)));
    PushLiteral(t, Variant(value));
  }

  const SourceText& source_;
  TextView text_;
  size_t pos_ = 0;
  size_t lineStart_ = 0;
  int32_t line_ = 1;
  TokenList list_;
};

}  // namespace

TokenList Tokenize(const SourceText& source) { return Lexer(source).Run(); }

TextView IdentifierText(const SourceText& source, const Token& token) {
  TextView text = source.Text().substr(token.start, token.length);
  if (text.size() >= 2 && text.front() == u'[') return text.substr(1, text.size() - 2);
  return text;
}

}  // namespace vbscript
