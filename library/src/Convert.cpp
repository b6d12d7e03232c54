#include "vindral/Convert.h"

#include "DeferredInput.h"
#include "FileHelpers.h"
#include "KeyWordTable.h"
#include "StreamedInput.h"
#include "automation/Error.h"

namespace vindral {

using automation::Arguments;
using automation::Object;
using automation::Ref;
using automation::Variant;
namespace errors = automation::errors;

namespace {
constexpr char16_t kNoBreakSpace = 160;
}

Convert::Convert()
    : codeBegin_(automation::MakeRef<StringBuilder>()),
      tabReplacement_(4, kNoBreakSpace),
      keyWords_(std::make_unique<KeyWordTable>()) {}

Convert::~Convert() = default;

const Ref<StringBuilder>& Convert::StringInput() const {
  ReadDeferredInput();
  return stringInput_;
}

void Convert::SetStringInput(Ref<StringBuilder> builder) noexcept {
  deferred_.reset();
  stringInput_ = std::move(builder);
}

void Convert::DeferInputFile(TextView path, std::string codePage) {
  deferred_.reset();
  stringInput_ = automation::MakeRef<StringBuilder>();
  std::unique_ptr<files::InputFile> file = OpenInputFile(path);
  // A pipe or a device can be read once only: now, as the text is wanted.
  if (!file->Regular()) return AppendOpenedInputFile(*stringInput_, *file, path, codePage);
  deferred_ = std::make_unique<DeferredInput>(DeferredInput{std::move(file), Text(path), std::move(codePage)});
}

void Convert::ReadDeferredInput(TaskCrew* crew) const {
  if (!deferred_) return;
  // As LoadFile: the new builder stays, empty, when the file cannot be read.
  const std::unique_ptr<DeferredInput> input = std::move(deferred_);
  stringInput_ = automation::MakeRef<StringBuilder>();
  StreamOptions options;
  options.crew = crew;
  AppendOpenedInputFile(*stringInput_, *input->file, input->path, input->codePage, options);
}

const Ref<automation::Font>& Convert::Font() {
  if (!font_) font_ = automation::MakeRef<automation::Font>();
  return font_;
}

Ref<automation::Collection> Convert::GetFolderList(TextView path, TextView extension, int32_t attributes) {
  auto list = automation::MakeRef<automation::Collection>();
  for (Text& name : files::ListFolder(files::ValidPath(path), extension, attributes)) list->Add(Variant(std::move(name)));
  return list;
}

Text Convert::ReadFile(TextView file) { return files::ReadFile(file); }

void Convert::LoadFile(TextView file) {
  deferred_.reset();
  // The old input is gone even when the file cannot be read.
  Ref<StringBuilder> input = automation::MakeRef<StringBuilder>();
  stringInput_ = input;
  input->Append(files::ReadFile(file));
}

void Convert::AddKeyWord(Text code, std::vector<Variant> only) { keyWords_->Add(std::move(code), std::move(only)); }

Text Convert::GetFileName(const Variant& text, TextView match) { return files::GetFileName(text.ToText(), match); }

Text Convert::ValidPath(TextView path) { return files::ValidPath(path); }

// Dispatch ------------------------------------------------------------------------------------

namespace {

using automation::HasArg;
using automation::IsPut;
using automation::kInvokeMethod;
using automation::kInvokePropertyGet;
using automation::kInvokePropertyPut;
using automation::kInvokePropertyPutRef;
using automation::PutValue;

constexpr uint32_t kGet = kInvokePropertyGet | kInvokeMethod;
constexpr uint32_t kLetMember = kGet | kInvokePropertyPut;
constexpr uint32_t kSetMember = kGet | kInvokePropertyPutRef;
constexpr uint32_t kCall = kInvokeMethod | kInvokePropertyGet;

template <const Text& (Convert::*Get)() const noexcept, void (Convert::*Let)(Text) noexcept>
Variant TextMember(Convert& self, uint32_t kind, Arguments args) {
  if (!IsPut(kind)) return Variant((self.*Get)());
  (self.*Let)(PutValue(args).ToText());
  return Variant();
}

template <bool (Convert::*Get)() const noexcept, void (Convert::*Let)(bool) noexcept>
Variant BoolMember(Convert& self, uint32_t kind, Arguments args) {
  if (!IsPut(kind)) return Variant((self.*Get)());
  (self.*Let)(PutValue(args).ToBool());
  return Variant();
}

// The object of a Set: Nothing, or an object of class T (13 for another class, 424 for no object).
template <class T>
Ref<T> ObjectArgument(const Variant& value) {
  Ref<Object> object = value.ToObject();
  if (!object) return nullptr;
  T* typed = dynamic_cast<T*>(object.get());
  if (!typed) automation::Raise(errors::TypeMismatch);
  return Ref<T>(typed);
}

template <const Ref<StringBuilder>& (Convert::*Get)() const noexcept,
          void (Convert::*Set)(Ref<StringBuilder>) noexcept>
Variant BuilderMember(Convert& self, uint32_t kind, Arguments args) {
  if (!IsPut(kind)) return Variant(Ref<Object>((self.*Get)()));
  (self.*Set)(ObjectArgument<StringBuilder>(PutValue(args)));
  return Variant();
}

Variant FontMember(Convert& self, uint32_t kind, Arguments args) {
  if (!IsPut(kind)) return Variant(Ref<Object>(self.Font()));
  self.SetFont(ObjectArgument<automation::Font>(PutValue(args)));
  return Variant();
}

}  // namespace

const automation::DispatchTable<Convert>& Convert::Table() {
  static const automation::DispatchTable<Convert> table({
      {u"StringInput", kSetMember, 0, 0,
       [](Convert& self, uint32_t kind, Arguments args) {
         if (!IsPut(kind)) return Variant(Ref<Object>(self.StringInput()));
         self.SetStringInput(ObjectArgument<StringBuilder>(PutValue(args)));
         return Variant();
       }},
      {u"StringOutput", kSetMember, 0, 0, BuilderMember<&Convert::StringOutput, &Convert::SetStringOutput>},
      {u"CodeBlue", kLetMember, 0, 0, TextMember<&Convert::CodeBlue, &Convert::SetCodeBlue>},
      {u"CodeGreen", kLetMember, 0, 0, TextMember<&Convert::CodeGreen, &Convert::SetCodeGreen>},
      {u"CodeLine", kLetMember, 0, 0, TextMember<&Convert::CodeLine, &Convert::SetCodeLine>},
      {u"CodeEndTag", kLetMember, 0, 0, TextMember<&Convert::CodeEndTag, &Convert::SetCodeEndTag>},
      {u"CodeEndDoc", kLetMember, 0, 0, TextMember<&Convert::CodeEndDoc, &Convert::SetCodeEndDoc>},
      {u"LineBreak", kLetMember, 0, 0, TextMember<&Convert::LineBreak, &Convert::SetLineBreak>},
      {u"CodeBegin", kSetMember, 0, 0, BuilderMember<&Convert::CodeBegin, &Convert::SetCodeBegin>},
      {u"FileName", kLetMember, 0, 0, TextMember<&Convert::FileName, &Convert::SetFileName>},
      {u"MakeDocument", kLetMember, 0, 0, BoolMember<&Convert::MakeDocument, &Convert::SetMakeDocument>},
      {u"TabReplacement", kLetMember, 0, 0, TextMember<&Convert::TabReplacement, &Convert::SetTabReplacement>},
      {u"Seperator", kLetMember, 0, 0, BoolMember<&Convert::Seperator, &Convert::SetSeperator>},
      {u"Font", kSetMember, 0, 0, FontMember},
      {u"GetFolderList", kCall, 2, 3,
       [](Convert& self, uint32_t, Arguments a) {
         const int32_t attributes = HasArg(a, 2) ? a[2]->ToLong() : 0;
         return Variant(Ref<Object>(self.GetFolderList(a[0]->ToText(), a[1]->ToText(), attributes)));
       }},
      {u"ReadFile", kCall, 1, 1,
       [](Convert& self, uint32_t, Arguments a) { return Variant(self.ReadFile(a[0]->ToText())); }},
      {u"LoadFile", kCall, 1, 1,
       [](Convert& self, uint32_t, Arguments a) {
         self.LoadFile(a[0]->ToText());
         return Variant();
       }},
      {u"Convert", kCall, 0, 0, [](Convert& self, uint32_t, Arguments) { return Variant(self.ConvertCode()); }},
      {u"AddKeyWord", kCall, 1, automation::kParamArray,
       [](Convert& self, uint32_t, Arguments a) {
         std::vector<Variant> only;
         only.reserve(a.size() - 1);
         for (size_t i = 1; i < a.size(); ++i) only.push_back(*a[i]);
         self.AddKeyWord(a[0]->ToText(), std::move(only));
         return Variant();
       }},
      {u"GetFileName", kCall, 1, 2,
       [](Convert& self, uint32_t, Arguments a) {
         return Variant(HasArg(a, 1) ? self.GetFileName(*a[0], a[1]->ToText()) : self.GetFileName(*a[0]));
       }},
      {u"ValidPath", kCall, 1, 1,
       [](Convert& self, uint32_t, Arguments a) { return Variant(self.ValidPath(a[0]->ToText())); }},
      {u"RunScript", kCall, 1, 1,
       [](Convert& self, uint32_t, Arguments a) {
         self.RunScript(a[0]->ToText());
         return Variant();
       }},
      {u"InitializeCode", kCall, 1, 1,
       [](Convert& self, uint32_t, Arguments a) {
         self.InitializeCode(a[0]->ToText());
         return Variant();
       }},
      {u"VBClipboard", kInvokePropertyGet, 0, 0,
       [](Convert& self, uint32_t, Arguments) { return Variant(self.VBClipboard()); }},
      {u"Accurate", kLetMember, 0, 0, BoolMember<&Convert::Accurate, &Convert::SetAccurate>},
      {u"CodeString", kLetMember, 0, 0, TextMember<&Convert::CodeString, &Convert::SetCodeString>},
      {u"LineNumbers", kLetMember, 0, 0, BoolMember<&Convert::LineNumbers, &Convert::SetLineNumbers>},
      {u"CodeLineNumber", kLetMember, 0, 0, TextMember<&Convert::CodeLineNumber, &Convert::SetCodeLineNumber>},
      {u"PlainEscaping", kLetMember, 0, 0, BoolMember<&Convert::PlainEscaping, &Convert::SetPlainEscaping>},
  });
  return table;
}

}  // namespace vindral
