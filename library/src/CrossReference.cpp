#include "CrossReference.h"

#include <algorithm>
#include <string_view>

namespace vindral {

using automation::Text;
using automation::TextView;

namespace {

// Words that may stand in front of a declaration.
constexpr std::u16string_view kModifiers[] = {
    u"public",    u"private",     u"friend",   u"global",       u"static",         u"shared",
    u"protected", u"overrides",   u"overridable", u"overloads", u"notoverridable", u"mustoverride",
    u"mustinherit", u"notinheritable", u"partial", u"shadows", u"readonly", u"writeonly",
    u"default",   u"async",       u"iterator", u"widening",     u"narrowing",      u"withevents",
};

struct Declarer {
  std::u16string_view word;
  DeclarationKind kind;
  bool publicByDefault;
};
// The word that declares, and what it declares. Module-like words declare the file's own names.
constexpr Declarer kDeclarers[] = {
    {u"sub", DeclarationKind::Sub, true},           {u"function", DeclarationKind::Function, true},
    {u"property", DeclarationKind::Property, true}, {u"declare", DeclarationKind::Declare, true},
    {u"type", DeclarationKind::Type, true},         {u"enum", DeclarationKind::Enum, true},
    {u"const", DeclarationKind::Const, false},      {u"event", DeclarationKind::Event, true},
    {u"module", DeclarationKind::Module, true},     {u"class", DeclarationKind::Module, true},
    {u"structure", DeclarationKind::Module, true},  {u"interface", DeclarationKind::Module, true},
};

// Words between Property or Declare and the declared name.
constexpr std::u16string_view kNameIntroducers[] = {u"get", u"let", u"set", u"ptrsafe", u"sub", u"function"};

template <class List>
bool Holds(const List& list, TextView word) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

struct LineToken {
  VbToken token;
  Text key;  // of words and member names
};

std::vector<LineToken> TokensOf(const VbLineLexer& lexer, const Text& line, VbLineLexer::State& state) {
  std::vector<LineToken> tokens;
  lexer.Lex(line.data(), line.size(), state, [&](const VbToken& token) {
    const bool named = token.kind == VbToken::Kind::Word || token.kind == VbToken::Kind::MemberName;
    tokens.push_back(LineToken{token, named ? NameKey(TextView(line).substr(token.begin, token.end - token.begin))
                                            : Text()});
  });
  return tokens;
}

bool IsWord(const LineToken& t) { return t.token.kind == VbToken::Kind::Word; }

}  // namespace

std::vector<Text> SplitAtCrLf(TextView text) {
  std::vector<Text> lines;
  size_t start = 0;
  for (size_t at = text.find(u"\r\n"); at != TextView::npos; at = text.find(u"\r\n", start)) {
    lines.emplace_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

Text NameKey(TextView word) {
  if (word.size() >= 2 && word.front() == u'[' && word.back() == u']') word = word.substr(1, word.size() - 2);
  if (!word.empty() && TextView(u"$%&!#@").find(word.back()) != TextView::npos) word.remove_suffix(1);
  Text key(word);
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return key;
}

void CrossReference::Define(Text name, DeclarationKind kind, bool isPublic, size_t file, uint32_t line,
                            uint32_t begin) {
  const Text key = NameKey(name);
  std::vector<size_t>& same = byName_[key];
  // Property Get and Let of one property are one definition.
  for (size_t d : same) {
    if (definitions_[d].file == file && definitions_[d].kind == kind) {
      namePlaces_.emplace(NamePlace{file, line, begin}, d);
      return;
    }
  }
  const size_t index = definitions_.size();
  definitions_.push_back(Definition{std::move(name), kind, isPublic, file, line, {}});
  same.push_back(index);
  namePlaces_.emplace(NamePlace{file, line, begin}, index);
  if (kind == DeclarationKind::Module) {
    moduleOfFile_.emplace(file, index);
    modulesByName_[key].push_back(index);
  }
}

void CrossReference::AddDeclarations(const SourceLines& source) {
  const VbLineLexer lexer(source.dialect);
  VbLineLexer::State state;
  bool inProcedure = false;
  for (size_t n = 0; n < source.lines.size(); ++n) {
    const Text& line = source.lines[n];
    const uint32_t lineNumber = static_cast<uint32_t>(n + 1);
    const bool continued = state.lineContinues || state.commentContinues;
    const std::vector<LineToken> tokens = TokensOf(lexer, line, state);
    if (continued || tokens.empty() || !IsWord(tokens[0])) continue;

    // Attribute VB_Name = "Module1"
    if (tokens[0].key == u"attribute" && tokens.size() >= 3 && tokens[1].key == u"vb_name" &&
        tokens[2].token.kind == VbToken::Kind::String) {
      const VbToken& name = tokens[2].token;
      if (name.end - name.begin >= 2) {
        Define(line.substr(name.begin + 1, name.end - name.begin - 2), DeclarationKind::Module, true, source.file,
               lineNumber, name.begin);
      }
      continue;
    }
    if (tokens[0].key == u"end" && tokens.size() >= 2 &&
        (tokens[1].key == u"sub" || tokens[1].key == u"function" || tokens[1].key == u"property")) {
      inProcedure = false;
      continue;
    }

    size_t i = 0;
    bool isPrivate = false, hasModifier = false, bodyless = false;
    while (i < tokens.size() && IsWord(tokens[i]) && Holds(kModifiers, tokens[i].key)) {
      isPrivate |= tokens[i].key == u"private";
      bodyless |= tokens[i].key == u"mustoverride";
      hasModifier = true;
      ++i;
    }
    if (i >= tokens.size() || !IsWord(tokens[i])) continue;
    const auto declarer = std::find_if(std::begin(kDeclarers), std::end(kDeclarers),
                                       [&](const Declarer& d) { return d.word == tokens[i].key; });
    if (declarer == std::end(kDeclarers)) continue;
    const DeclarationKind kind = declarer->kind;
    const bool procedure = kind == DeclarationKind::Sub || kind == DeclarationKind::Function ||
                           kind == DeclarationKind::Property;
    // A procedure cannot stand inside another, so its header ends any open one; anything else
    // inside a procedure is local.
    if (inProcedure && !procedure) continue;
    ++i;
    if (kind == DeclarationKind::Property || kind == DeclarationKind::Declare) {
      while (i < tokens.size() && IsWord(tokens[i]) && Holds(kNameIntroducers, tokens[i].key)) ++i;
    }
    if (i >= tokens.size() || !IsWord(tokens[i])) continue;
    const VbToken& name = tokens[i].token;
    const bool isPublic = !isPrivate && (hasModifier || declarer->publicByDefault);
    Define(line.substr(name.begin, name.end - name.begin), kind, isPublic, source.file, lineNumber, name.begin);
    if (procedure) inProcedure = !bodyless;
  }
}

int64_t CrossReference::Resolve(TextView key, size_t file) const {
  const auto found = byName_.find(Text(key));
  if (found == byName_.end()) return -1;
  for (size_t d : found->second)
    if (definitions_[d].file == file) return static_cast<int64_t>(d);
  int64_t only = -1;
  for (size_t d : found->second) {
    if (!definitions_[d].isPublic) continue;
    if (only >= 0) return -1;  // several: no way to choose
    only = static_cast<int64_t>(d);
  }
  return only;
}

int64_t CrossReference::ResolveIn(TextView key, size_t moduleFile) const {
  const auto found = byName_.find(Text(key));
  if (found == byName_.end()) return -1;
  for (size_t d : found->second)
    if (definitions_[d].file == moduleFile) return static_cast<int64_t>(d);
  return -1;
}

void CrossReference::AddReferences(const SourceLines& source) {
  const VbLineLexer lexer(source.dialect);
  VbLineLexer::State state;
  int64_t procedure = -1;  // whose body the line is in: a function's own name there is its result
  for (size_t n = 0; n < source.lines.size(); ++n) {
    const Text& line = source.lines[n];
    const uint32_t lineNumber = static_cast<uint32_t>(n + 1);
    const std::vector<LineToken> tokens = TokensOf(lexer, line, state);
    if (tokens.size() >= 2 && IsWord(tokens[0]) && tokens[0].key == u"end" &&
        (tokens[1].key == u"sub" || tokens[1].key == u"function" || tokens[1].key == u"property"))
      procedure = -1;
    std::vector<Link> links;
    for (size_t t = 0; t < tokens.size(); ++t) {
      const VbToken& token = tokens[t].token;
      int64_t target = -1;
      if (token.kind == VbToken::Kind::Word) {
        if (const auto place = namePlaces_.find(NamePlace{source.file, lineNumber, token.begin});
            place != namePlaces_.end()) {
          const DeclarationKind kind = definitions_[place->second].kind;
          if (kind == DeclarationKind::Sub || kind == DeclarationKind::Function || kind == DeclarationKind::Property)
            procedure = static_cast<int64_t>(place->second);
          continue;
        }
        target = Resolve(tokens[t].key, source.file);
      } else if (token.kind == VbToken::Kind::MemberName && t > 0) {
        // Module1.Foo: a member of a module the project declares once.
        const VbToken& before = tokens[t - 1].token;
        const bool qualifies = before.kind == VbToken::Kind::Word && before.end + 1 == token.begin &&
                               line[before.end] == u'.';
        const auto module = qualifies ? modulesByName_.find(tokens[t - 1].key) : modulesByName_.end();
        if (module != modulesByName_.end() && module->second.size() == 1)
          target = ResolveIn(tokens[t].key, definitions_[module->second[0]].file);
      }
      if (target < 0) continue;
      const size_t d = static_cast<size_t>(target);
      links.push_back(Link{token.begin, token.end, d});
      if (target == procedure) continue;
      std::vector<Reference>& references = definitions_[d].references;
      if (references.empty() || references.back().file != source.file || references.back().line != lineNumber)
        references.push_back(Reference{source.file, lineNumber});
    }
    if (!links.empty()) links_[Key{source.file, lineNumber}] = std::move(links);
  }
}

const std::vector<Link>& CrossReference::Links(size_t file, uint32_t line) const {
  static const std::vector<Link> kNone;
  const auto found = links_.find(Key{file, line});
  return found == links_.end() ? kNone : found->second;
}

int64_t CrossReference::ModuleOf(size_t file) const {
  const auto found = moduleOfFile_.find(file);
  return found == moduleOfFile_.end() ? -1 : static_cast<int64_t>(found->second);
}

}  // namespace vindral
