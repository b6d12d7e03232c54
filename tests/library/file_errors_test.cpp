// File errors tell the user why, where the error number alone does not.
#include <gtest/gtest.h>

#include <cerrno>

#include "FileErrors.h"
#include "automation/Error.h"
#include "automation/Text.h"
#include "vindral/OutputFile.h"

namespace vindral {
namespace {

using automation::Error;
using automation::Text;
namespace errors = automation::errors;

TEST(FileErrorTest, DescriptionSaysWhyWhereTheNumberDoesNot) {
  struct Case {
    int errnoValue;
    Text path;
    int32_t number;
    Text description;
  };
  const Case cases[] = {
      {EACCES, u"/x/out.htm", errors::PermissionDenied, u"Permission denied: /x/out.htm"},
      {EROFS, u"/x/out.htm", errors::PermissionDenied, u"Permission denied: /x/out.htm (read-only file system)"},
      {ENOENT, u"/no such folder/out.htm", errors::PathNotFound, u"Path not found: /no such folder/out.htm"},
      // The folder is there, so no missing path stopped the file.
      {ENOENT, u"/proc/out.htm", errors::PermissionDenied,
       u"Permission denied: /proc/out.htm (the folder does not accept new files)"},
      {EACCES, u"", errors::PermissionDenied, u"Permission denied: no path was given"},
  };
  for (const Case& c : cases) {
    try {
      files::RaiseErrno(c.errnoValue, c.path);
    } catch (const Error& error) {
      EXPECT_EQ(error.Number(), c.number) << automation::ToUtf8(c.description);
      EXPECT_EQ(error.Description(), c.description);
    }
  }
}

TEST(FileErrorTest, FolderThatRefusesNewFilesIsNoMissingPath) {
  // /proc exists on every Linux system and takes no new files, not even from root.
  try {
    WriteFileAtomically(u"/proc/out.htm", "new");
    ADD_FAILURE() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.Number(), errors::PermissionDenied);
    EXPECT_EQ(error.Description(), u"Permission denied: /proc/out.htm (the folder does not accept new files)");
  }
}

}  // namespace
}  // namespace vindral
