#pragma once
// The conversion object: the buffers and markup of one conversion, the keyword table, and the
// conversion itself. Reachable through this C++ interface (members in interface order) and by
// name through dispatch, as scripts call it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/Collection.h"
#include "automation/DispatchTable.h"
#include "automation/Font.h"
#include "automation/Text.h"
#include "automation/Variant.h"
#include "vindral/OutputFile.h"
#include "vindral/StringBuilder.h"

namespace vindral {

class ByteStream;
class KeyWordTable;
class TaskCrew;
struct ConversionOptions;
struct Markup;

class Convert : public automation::Dispatchable<Convert> {
 public:
  static constexpr const char16_t* kTypeName = u"Convert";
  static const automation::DispatchTable<Convert>& Table();

  // A bare object: CodeBegin empty, no keywords, TabReplacement four no-break spaces. Running the
  // keywords script is CreateConvert's job (Library.h).
  Convert();
  ~Convert() override;

  // Data members, in interface order.
  // A deferred input file (DeferInputFile) is read at the first reading.
  const automation::Ref<StringBuilder>& StringInput() const;
  void SetStringInput(automation::Ref<StringBuilder> builder) noexcept;
  const automation::Ref<StringBuilder>& StringOutput() const noexcept { return stringOutput_; }
  void SetStringOutput(automation::Ref<StringBuilder> builder) noexcept { stringOutput_ = std::move(builder); }
  const Text& CodeBlue() const noexcept { return codeBlue_; }
  void SetCodeBlue(Text text) noexcept { codeBlue_ = std::move(text); }
  const Text& CodeGreen() const noexcept { return codeGreen_; }
  void SetCodeGreen(Text text) noexcept { codeGreen_ = std::move(text); }
  const Text& CodeLine() const noexcept { return codeLine_; }
  void SetCodeLine(Text text) noexcept { codeLine_ = std::move(text); }
  const Text& CodeEndTag() const noexcept { return codeEndTag_; }
  void SetCodeEndTag(Text text) noexcept { codeEndTag_ = std::move(text); }
  const Text& CodeEndDoc() const noexcept { return codeEndDoc_; }
  void SetCodeEndDoc(Text text) noexcept { codeEndDoc_ = std::move(text); }
  const Text& LineBreak() const noexcept { return lineBreak_; }
  void SetLineBreak(Text text) noexcept { lineBreak_ = std::move(text); }
  const automation::Ref<StringBuilder>& CodeBegin() const noexcept { return codeBegin_; }
  void SetCodeBegin(automation::Ref<StringBuilder> builder) noexcept { codeBegin_ = std::move(builder); }
  const Text& FileName() const noexcept { return fileName_; }
  void SetFileName(Text text) noexcept { fileName_ = std::move(text); }
  bool MakeDocument() const noexcept { return makeDocument_; }
  void SetMakeDocument(bool value) noexcept { makeDocument_ = value; }
  const Text& TabReplacement() const noexcept { return tabReplacement_; }
  void SetTabReplacement(Text text) noexcept { tabReplacement_ = std::move(text); }
  bool Seperator() const noexcept { return seperator_; }
  void SetSeperator(bool value) noexcept { seperator_ = value; }
  // Created on first read, so never null.
  const automation::Ref<automation::Font>& Font();
  void SetFont(automation::Ref<automation::Font> font) noexcept { font_ = std::move(font); }

  // Methods, in interface order.
  automation::Ref<automation::Collection> GetFolderList(TextView path, TextView extension, int32_t attributes = 0);
  Text ReadFile(TextView file);
  void LoadFile(TextView file);
  // Published as "Convert" (C++ reserves the class name). Always 0; the document is in StringOutput.
  int32_t ConvertCode();
  void AddKeyWord(Text code, std::vector<automation::Variant> only = {});
  Text GetFileName(const automation::Variant& text, TextView match = u"\\");
  Text ValidPath(TextView path);
  // Script host members (ScriptHost.cpp).
  void RunScript(TextView code);
  void InitializeCode(TextView fileName);
  automation::Ref<automation::Object> VBClipboard();

  // Members after VBClipboard, all off by default: a script that sets none of them gets the
  // colouring and escaping above.
  // Colour by VB's own lexical rules (strings, Rem, member names), VbLineLexer.h.
  bool Accurate() const noexcept { return accurate_; }
  void SetAccurate(bool value) noexcept { accurate_ = value; }
  // Written in front of a string literal in accurate mode, closed by CodeEndTag; empty: no marking.
  const Text& CodeString() const noexcept { return codeString_; }
  void SetCodeString(Text text) noexcept { codeString_ = std::move(text); }
  // Number every line.
  bool LineNumbers() const noexcept { return lineNumbers_; }
  void SetLineNumbers(bool value) noexcept { lineNumbers_ = value; }
  // Written in front of a line number, closed by CodeEndTag.
  const Text& CodeLineNumber() const noexcept { return codeLineNumber_; }
  void SetCodeLineNumber(Text text) noexcept { codeLineNumber_ = std::move(text); }
  // Escaping leaves "&", "<", ">" and codes from 128 as they are (for BBCode).
  bool PlainEscaping() const noexcept { return plainEscaping_; }
  void SetPlainEscaping(bool value) noexcept { plainEscaping_ = value; }

  // In-process fast path, not part of _Convert: the document ConvertCode would leave in
  // StringOutput, as bytes in `encoding`, handed to `write` in order as it is converted, without
  // holding all of it. StringOutput is left as it is. Fails as ConvertCode does, at whatever point
  // the bytes have reached: a writer that must not keep half a document (WriteFileAtomically)
  // drops what it was given.
  // With `gather`, pieces converted together go on through it in one call.
  void ConvertCodeTo(const OutputEncoding& encoding, const ByteWriter& write, const ByteGatherer* gather = nullptr);

  // In-process, not part of _Convert: StringInput becomes a new builder with the text of the file
  // `path`, as AppendInputFile reads it with `codePage` (InputText.h), when StringInput is first
  // read. Until then ConvertCodeTo may convert the file as it reads it, holding no whole text (one
  // worker, no line numbers, a tab text that is not empty). The file is opened here, and its
  // errors raise here; read errors, and a text that is refused, raise where the file is read.
  // LoadFile and SetStringInput drop the deferred file.
  void DeferInputFile(TextView path, std::string codePage = {});

  // Internal operations, not part of _Convert.
  const KeyWordTable& KeyWords() const noexcept { return *keyWords_; }
  void EscapeText(TextView text, StringBuilder& out) const;
  Text ColorizeLines(TextView text) const;
  static std::vector<Text> SplitWords(TextView line);

 private:
  ConversionOptions Options(TextView source) const;
  struct DeferredInput;
  // Reads the deferred input file, if any, into a new StringInput (on `crew`'s threads, when given).
  void ReadDeferredInput(TaskCrew* crew = nullptr) const;
  // ConvertCodeTo's conversion of the deferred file as it is read: false, having written nothing,
  // when the conversion or the file is not for that.
  bool ConvertDeferredInput(const Markup& markup, ByteStream& stream);

  mutable automation::Ref<StringBuilder> stringInput_;
  mutable std::unique_ptr<DeferredInput> deferred_;
  automation::Ref<StringBuilder> stringOutput_;
  Text codeBlue_;
  Text codeGreen_;
  Text codeLine_;
  Text codeEndTag_;
  Text codeEndDoc_;
  Text lineBreak_;
  automation::Ref<StringBuilder> codeBegin_;
  Text fileName_;
  bool makeDocument_ = false;
  Text tabReplacement_;
  bool seperator_ = false;
  automation::Ref<automation::Font> font_;
  std::unique_ptr<KeyWordTable> keyWords_;
  bool accurate_ = false;
  Text codeString_;
  bool lineNumbers_ = false;
  Text codeLineNumber_;
  bool plainEscaping_ = false;
};

}  // namespace vindral
