#include "vindral/OpenSave.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <new>

#include "automation/Error.h"
#include "vindral/Library.h"

namespace vindral {

using automation::Arguments;
using automation::Variant;
namespace errors = automation::errors;

namespace {

constexpr int32_t kRecordSize = 76;
constexpr int32_t kLongestFileTitle = 255;

std::mutex& BackendMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<FileDialogBackend>& InstalledBackend() {
  static std::shared_ptr<FileDialogBackend> backend;
  return backend;
}

std::shared_ptr<FileDialogBackend> CurrentBackend() {
  std::lock_guard lock(BackendMutex());
  return InstalledBackend();
}

intptr_t LibraryModuleHandle() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&SetFileDialogBackend), &info)) return 0;
  return reinterpret_cast<intptr_t>(info.dli_fbase);
}

// The name buffer handed to the dialog: `bytes` - 1 spaces, the terminator being the platform's.
Text NameBuffer(int32_t bytes) {
  const int32_t spaces = automation::CheckedSub(bytes, 1);
  if (spaces < 0) automation::Raise(errors::InvalidProcedureCall);
  try {
    return Text(static_cast<size_t>(spaces), u' ');
  } catch (const std::bad_alloc&) {
    automation::Raise(errors::OutOfMemory);
  } catch (const std::length_error&) {
    automation::Raise(errors::OutOfMemory);
  }
}

// Writes `answer` and its terminating zero over the front of `buffer`, as the dialog does; what
// falls past the buffer's end lands on the platform's terminator.
void WriteOver(Text& buffer, TextView answer) {
  Text written(answer);
  written.push_back(u'\0');
  const size_t count = std::min(written.size(), buffer.size());
  buffer.replace(0, count, written, 0, count);
}

// The last path part of a single chosen name.
TextView FileTitle(TextView name) {
  const size_t slash = name.find_last_of(u"/\\");
  return slash == TextView::npos ? name : name.substr(slash + 1);
}

void RecordNameOffsets(OpenFileName& record, TextView name) {
  const size_t title = name.size() - FileTitle(name).size();
  const size_t dot = name.find_last_of(u'.');
  const size_t extension = dot == TextView::npos || dot < title ? name.size() : dot + 1;
  record.nFileOffset = static_cast<int16_t>(std::min<size_t>(title, INT16_MAX));
  record.nFileExtension = static_cast<int16_t>(std::min<size_t>(extension, INT16_MAX));
}

// The dialog's answer read back from the name buffer: spaces trimmed at both ends, then the
// zeros that end the answer.
Text AnswerFrom(const Text& buffer) {
  const size_t first = buffer.find_first_not_of(u' ');
  if (first == Text::npos) return Text();
  Text answer = buffer.substr(first, buffer.find_last_not_of(u' ') - first + 1);
  while (!answer.empty() && answer.back() == u'\0') answer.pop_back();
  return answer;
}

}  // namespace

void SetFileDialogBackend(std::shared_ptr<FileDialogBackend> backend) {
  std::lock_guard lock(BackendMutex());
  InstalledBackend() = std::move(backend);
}

std::span<const EnumMember> OfnFlagsMembers() {
  static constexpr EnumMember kMembers[] = {
      {u"OFN_ALLOWMULTISELECT", OFN_ALLOWMULTISELECT},
      {u"OFN_CREATEPROMPT", OFN_CREATEPROMPT},
      {u"OFN_ENABLEHOOK", OFN_ENABLEHOOK},
      {u"OFN_ENABLETEMPLATE", OFN_ENABLETEMPLATE},
      {u"OFN_ENABLETEMPLATEHANDLE", OFN_ENABLETEMPLATEHANDLE},
      {u"OFN_EXPLORER", OFN_EXPLORER},
      {u"OFN_EXTENSIONDIFFERENT", OFN_EXTENSIONDIFFERENT},
      {u"OFN_FILEMUSTEXIST", OFN_FILEMUSTEXIST},
      {u"OFN_HIDEREADONLY", OFN_HIDEREADONLY},
      {u"OFN_LONGNAMES", OFN_LONGNAMES},
      {u"OFN_NOCHANGEDIR", OFN_NOCHANGEDIR},
      {u"OFN_NODEREFERENCELINKS", OFN_NODEREFERENCELINKS},
      {u"OFN_NOLONGNAMES", OFN_NOLONGNAMES},
      {u"OFN_NONETWORKBUTTON", OFN_NONETWORKBUTTON},
      {u"OFN_NOREADONLYRETURN", OFN_NOREADONLYRETURN},
      {u"OFN_NOTESTFILECREATE", OFN_NOTESTFILECREATE},
      {u"OFN_NOVALIDATE", OFN_NOVALIDATE},
      {u"OFN_OVERWRITEPROMPT", OFN_OVERWRITEPROMPT},
      {u"OFN_READONLY", OFN_READONLY},
      {u"OFN_SHAREAWARE", OFN_SHAREAWARE},
      {u"OFN_SHAREFALLTHROUGH", OFN_SHAREFALLTHROUGH},
      {u"OFN_SHARENOWARN", OFN_SHARENOWARN},
      {u"OFN_SHAREWARN", OFN_SHAREWARN},
      {u"OFN_SHOWHELP", OFN_SHOWHELP},
  };
  return kMembers;
}

void OpenSave::OpenFile(int32_t hwnd, TextView caption) {
  RunDialog(FileDialogKind::Open, openRecord_, openResult_, hwnd, caption);
}

void OpenSave::SaveFile(int32_t hwnd, TextView caption) {
  RunDialog(FileDialogKind::Save, saveRecord_, saveResult_, hwnd, caption);
}

// The fields every call sets, in the platform record's order; nFilterIndex, nFileOffset and
// nFileExtension keep what the last dialog of this kind wrote.
void OpenSave::FillRecord(OpenFileName& record, int32_t hwnd, TextView caption) const {
  record.lStructSize = kRecordSize;
  record.hwndOwner = hwnd;
  record.hInstance = LibraryModuleHandle();
  record.lpstrFilter = filter_;
  record.lpstrFile = NameBuffer(maxFile_);
  record.nMaxFile = maxFile_;
  record.lpstrFileTitle = NameBuffer(maxFile_);
  record.nMaxFileTitle = std::min(kLongestFileTitle, maxFile_);
  record.lpstrInitialDir = initialFolder_.empty() ? LibraryFolder() : initialFolder_;
  record.lpstrTitle = Text(caption);
  record.Flags = flags_;
}

void OpenSave::RunDialog(FileDialogKind kind, OpenFileName& record, int32_t& result, int32_t hwnd,
                         TextView caption) {
  FillRecord(record, hwnd, caption);
  std::optional<FileDialogAnswer> answer;
  if (const std::shared_ptr<FileDialogBackend> backend = CurrentBackend()) answer = backend->Show(kind, record);
  // A name that does not fit the buffer with its terminator fails the dialog.
  const bool confirmed = answer && answer->file.size() < static_cast<size_t>(record.nMaxFile);
  result = confirmed ? 1 : 0;
  if (!confirmed) {
    file_.clear();
    return;
  }
  WriteOver(*record.lpstrFile, answer->file);
  const TextView title = FileTitle(answer->file);
  if (title.size() < static_cast<size_t>(record.nMaxFileTitle)) WriteOver(*record.lpstrFileTitle, title);
  record.nFilterIndex = answer->filterIndex;
  RecordNameOffsets(record, answer->file);
  file_ = AnswerFrom(*record.lpstrFile);
}

// Dispatch ------------------------------------------------------------------------------------

namespace {

using automation::kInvokeMethod;
using automation::kInvokePropertyGet;
using automation::kInvokePropertyPut;
using Table = automation::DispatchTable<OpenSave>;

constexpr uint32_t kCall = kInvokeMethod | kInvokePropertyGet;
constexpr uint32_t kProperty = kInvokeMethod | kInvokePropertyGet | kInvokePropertyPut;

}  // namespace

const automation::DispatchTable<OpenSave>& OpenSave::Table() {
  static const ::vindral::Table table({
      {u"OpenFile", kCall, 2, 2,
       [](OpenSave& o, uint32_t, Arguments a) {
         o.OpenFile(a[0]->ToLong(), a[1]->ToText());
         return Variant();
       }},
      {u"SaveFile", kCall, 2, 2,
       [](OpenSave& o, uint32_t, Arguments a) {
         o.SaveFile(a[0]->ToLong(), a[1]->ToText());
         return Variant();
       }},
      {u"MaxFile", kProperty, 0, 0,
       [](OpenSave& o, uint32_t kind, Arguments a) {
         if (!automation::IsPut(kind)) return Variant(o.MaxFile());
         o.SetMaxFile(automation::PutValue(a).ToLong());
         return Variant();
       }},
      {u"Filter", kProperty, 0, 0,
       [](OpenSave& o, uint32_t kind, Arguments a) {
         if (!automation::IsPut(kind)) return Variant(o.Filter());
         o.SetFilter(automation::PutValue(a).ToText());
         return Variant();
       }},
      {u"Flags", kProperty, 0, 0,
       [](OpenSave& o, uint32_t kind, Arguments a) {
         if (!automation::IsPut(kind)) return Variant(o.Flags());
         o.SetFlags(automation::PutValue(a).ToLong());
         return Variant();
       }},
      {u"File", kProperty, 0, 0,
       [](OpenSave& o, uint32_t kind, Arguments a) {
         if (!automation::IsPut(kind)) return Variant(o.File());
         o.SetFile(automation::PutValue(a).ToText());
         return Variant();
       }},
  });
  return table;
}

}  // namespace vindral
