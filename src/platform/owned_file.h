// Reading a file whose content the program acts on with the rights of the
// user running it (the launcher's menu script, whose items start commands):
// only a file that nobody but root and that user can have written is read.
//
// The checks are made on what is read: the folder is opened, the file is
// opened in that very folder without following a symbolic link, and the
// owner and permissions are those of the open descriptors (fstat), so a
// file swapped between the check and the read is never taken.
//
// Refused are: a symbolic link; anything but a regular file; a file owned by
// neither root nor the effective user; a file its group or others may write;
// a file in a folder others may write, unless the folder is sticky (others
// can then neither rename nor remove a file of root or of the user, whose
// ownership is required anyway).  A folder writable by its group is
// accepted: an installation folder is shared by the group of its users
// (process register, logs, messages), and a file a member put in place of
// the script is his, so the owner check refuses it.
#pragma once

#include <string>
#include <string_view>

namespace plat {

enum class OwnedFile {
  kRead,             // read whole into `out`
  kMissing,          // no such file or folder
  kUnreadable,       // it cannot be opened or read (`*error`: the errno)
  kSymlink,          // the name is a symbolic link
  kNotRegular,       // a folder, a device, a pipe...
  kForeignOwner,     // owned by neither root nor the effective user
  kWritableByOthers, // its group or others may write it
  kFolderWritable,   // others may write its folder, which is not sticky
};

struct OwnedFileInfo {
  unsigned owner = 0;  // the file's owner (user id), when it was opened
  int error = 0;       // errno of kUnreadable
};

// Reads the file at host path `path` when it passes the checks above.
OwnedFile read_owned_file(std::string_view path, std::string& out, OwnedFileInfo* info = nullptr);

}  // namespace plat
