#pragma once
// Where the names of a VB project are declared and where they are used, for linking its pages:
//
//   CrossReference index;
//   for (const SourceLines& file : files) index.AddDeclarations(file);  // every file first
//   for (const SourceLines& file : files) index.AddReferences(file);
//   index.Links(fileIndex, line);          // the linked words of one line
//   index.Definitions()[d].references;     // "Used in"
//
// Declarations are those outside procedures: Sub, Function, Property, Declare, Type, Enum, Const,
// Event, and the module, class, form or control itself (its Attribute VB_Name, or for VB.NET its
// Module, Class, Structure or Interface line). A word links to a declaration of its name in its own
// file first, else to the project's only public one; "Module1.Foo" links to Foo in Module1. A name
// with several candidates and no way to choose, or a member of an unknown object, gets no link.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "VbLineLexer.h"
#include "automation/Text.h"

namespace vindral {

// The lines of a text split at CR LF; no empty last line after a final CR LF.
std::vector<automation::Text> SplitAtCrLf(automation::TextView text);

// One source file, split into lines (CR LF removed), unescaped.
struct SourceLines {
  size_t file;  // the file's index in the project
  std::vector<automation::Text> lines;
  VbLineLexer::Dialect dialect;
};

enum class DeclarationKind : uint8_t { Module, Sub, Function, Property, Declare, Type, Enum, Const, Event };

struct Reference {
  size_t file;
  uint32_t line;  // from 1
};

struct Definition {
  automation::Text name;  // as declared
  DeclarationKind kind;
  bool isPublic;
  size_t file;
  uint32_t line;  // from 1; the anchor of the definition
  std::vector<Reference> references;
};

// A word of a line that links to a definition; positions in the line's units, end excluded.
struct Link {
  uint32_t begin;
  uint32_t end;
  size_t definition;
};

class CrossReference {
 public:
  void AddDeclarations(const SourceLines& source);
  void AddReferences(const SourceLines& source);

  const std::vector<Definition>& Definitions() const noexcept { return definitions_; }
  // The links of one line (from 1), in order; none when the line has none.
  const std::vector<Link>& Links(size_t file, uint32_t line) const;
  // The module definition of a file, or -1 when it declares no name of its own.
  int64_t ModuleOf(size_t file) const;

 private:
  struct Key {
    size_t file;
    uint32_t line;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const noexcept { return k.file * 1000003u ^ k.line; }
  };

  // Where a definition's name stands, so that it is no reference to itself.
  struct NamePlace {
    size_t file;
    uint32_t line;
    uint32_t begin;
    bool operator==(const NamePlace&) const = default;
  };
  struct NamePlaceHash {
    size_t operator()(const NamePlace& p) const noexcept { return (p.file * 1000003u ^ p.line) * 31u ^ p.begin; }
  };

  void Define(automation::Text name, DeclarationKind kind, bool isPublic, size_t file, uint32_t line,
              uint32_t begin);
  int64_t Resolve(automation::TextView key, size_t file) const;
  int64_t ResolveIn(automation::TextView key, size_t moduleFile) const;

  std::vector<Definition> definitions_;
  std::unordered_map<automation::Text, std::vector<size_t>> byName_;  // lower-cased name
  std::unordered_map<size_t, size_t> moduleOfFile_;
  std::unordered_map<automation::Text, std::vector<size_t>> modulesByName_;
  std::unordered_map<NamePlace, size_t, NamePlaceHash> namePlaces_;
  std::unordered_map<Key, std::vector<Link>, KeyHash> links_;
};

// A name as the project compares it: lower-cased, without brackets and type character.
automation::Text NameKey(automation::TextView word);

}  // namespace vindral
