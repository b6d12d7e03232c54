#pragma once
// The open and save file dialogs as the library offers them: a client sets Filter (and perhaps
// MaxFile and Flags), calls OpenFile or SaveFile with its owner window and a title, and reads
// the chosen name from File, empty after a cancelled or failed dialog. The dialog itself is the
// host program's: it installs a FileDialogBackend.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "automation/DispatchTable.h"
#include "automation/Text.h"

namespace vindral {

using automation::Text;
using automation::TextView;

// Dialog flags, with the values of the platform's common dialogs, in type-library order.
enum OFN_FLAGS : int32_t {
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_CREATEPROMPT = 0x2000,
  OFN_ENABLEHOOK = 0x20,
  OFN_ENABLETEMPLATE = 0x40,
  OFN_ENABLETEMPLATEHANDLE = 0x80,
  OFN_EXPLORER = 0x80000,
  OFN_EXTENSIONDIFFERENT = 0x400,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_HIDEREADONLY = 0x4,
  OFN_LONGNAMES = 0x200000,
  OFN_NOCHANGEDIR = 0x8,
  OFN_NODEREFERENCELINKS = 0x100000,
  OFN_NOLONGNAMES = 0x40000,
  OFN_NONETWORKBUTTON = 0x20000,
  OFN_NOREADONLYRETURN = 0x8000,
  OFN_NOTESTFILECREATE = 0x10000,
  OFN_NOVALIDATE = 0x100,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_READONLY = 0x1,
  OFN_SHAREAWARE = 0x4000,
  // Answers to a share-violation notification, not dialog flags; their numbers coincide with
  // OFN_OVERWRITEPROMPT, OFN_READONLY and no flag.
  OFN_SHAREFALLTHROUGH = 2,
  OFN_SHARENOWARN = 1,
  OFN_SHAREWARN = 0,
  OFN_SHOWHELP = 0x10,
};

struct EnumMember {
  const char16_t* name;
  int32_t value;
};
// The members of OFN_FLAGS by name, in type-library order.
std::span<const EnumMember> OfnFlagsMembers();

// The platform's dialog record in its 76-byte form; text fields kept as texts, an absent one
// (a null pointer to the platform) as nullopt.
struct OpenFileName {
  int32_t lStructSize = 0;
  int32_t hwndOwner = 0;
  intptr_t hInstance = 0;
  std::optional<Text> lpstrFilter;
  std::optional<Text> lpstrCustomFilter;
  int32_t nMaxCustFilter = 0;
  int32_t nFilterIndex = 0;  // from 1; 0 selects the first filter
  std::optional<Text> lpstrFile;
  int32_t nMaxFile = 0;      // size of the name buffer, its terminating zero included
  std::optional<Text> lpstrFileTitle;
  int32_t nMaxFileTitle = 0;
  std::optional<Text> lpstrInitialDir;
  std::optional<Text> lpstrTitle;
  int32_t Flags = 0;
  int16_t nFileOffset = 0;
  int16_t nFileExtension = 0;
  std::optional<Text> lpstrDefExt;
  int32_t lCustData = 0;
  int32_t lpfnHook = 0;
  std::optional<Text> lpTemplateName;
};

enum class FileDialogKind { Open, Save };

// What a confirmed dialog answers: the name (for several files the folder and the names, each
// followed by a character of code 0) and the number, from 1, of the filter chosen last.
struct FileDialogAnswer {
  Text file;
  int32_t filterIndex = 1;
};

// The dialog the host program provides. It shows a modal dialog for the filled record and
// answers nullopt when the user cancelled or the dialog failed.
class FileDialogBackend {
 public:
  virtual ~FileDialogBackend() = default;
  virtual std::optional<FileDialogAnswer> Show(FileDialogKind kind, const OpenFileName& record) = 0;
};
// Installs `backend` for every later dialog; without one every dialog fails like a cancel.
void SetFileDialogBackend(std::shared_ptr<FileDialogBackend> backend);

class OpenSave : public automation::Dispatchable<OpenSave> {
 public:
  static constexpr const char16_t* kTypeName = u"OpenSave";
  static const automation::DispatchTable<OpenSave>& Table();

  // _OpenSave, in interface order. OpenFile and SaveFile raise 5 when MaxFile is 0 or below and
  // 6 when MaxFile - 1 overflows, before any dialog.
  void OpenFile(int32_t hwnd, TextView caption);
  void SaveFile(int32_t hwnd, TextView caption);
  int32_t MaxFile() const noexcept { return maxFile_; }
  void SetMaxFile(int32_t bytes) noexcept { maxFile_ = bytes; }
  const Text& Filter() const noexcept { return filter_.has_value() ? *filter_ : kEmpty; }
  void SetFilter(Text filter) { filter_ = std::move(filter); }
  int32_t Flags() const noexcept { return flags_; }
  void SetFlags(int32_t flags) noexcept { flags_ = flags; }
  const Text& File() const noexcept { return file_; }
  void SetFile(Text file) { file_ = std::move(file); }

  // The folder the dialogs start in instead of the library's folder, empty for that one; for a
  // host that starts where its path box points. Not part of _OpenSave.
  void SetInitialFolder(Text folder) { initialFolder_ = std::move(folder); }

  // The records as the last dialog of each kind left them; not part of _OpenSave.
  const OpenFileName& OpenRecord() const noexcept { return openRecord_; }
  const OpenFileName& SaveRecord() const noexcept { return saveRecord_; }

 private:
  void RunDialog(FileDialogKind kind, OpenFileName& record, int32_t& result, int32_t hwnd, TextView caption);
  void FillRecord(OpenFileName& record, int32_t hwnd, TextView caption) const;

  static inline const Text kEmpty;

  OpenFileName saveRecord_;
  OpenFileName openRecord_;
  int32_t openResult_ = 0;
  int32_t saveResult_ = 0;
  std::optional<Text> filter_;  // absent until set: the dialog then offers no file types
  int32_t maxFile_ = 255;
  int32_t flags_ = 0;
  Text file_;
  Text initialFolder_;
};

}  // namespace vindral
