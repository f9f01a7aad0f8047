/*
** Writing a file as a whole, the one way every writer of the IDE replaces a
** file: through the platform's safe replace (plat_safefile.h). A regular
** target, links followed, is replaced by a new file beside it that is
** synced and renamed over it and keeps the old one's mode; a failed write
** leaves the old file as it was. A FIFO, a device or a link to one is
** written in place and stays what it is: nothing is ever renamed onto it.
*/
#ifndef QEN_FILE_REPLACE_H
#define QEN_FILE_REPLACE_H

#include <cstddef>
#include <string>

#include "plat_safefile.h"

namespace qen {

/* The mode of the file written: a regular target keeps its own and a new
   file gets 0666 (Usual) or 0777 (Executable) less the umask; a Private
   file is always 0600. A device or FIFO keeps its own in every case. */
enum class FileMode { Usual, Executable, Private };

/* One whole-file write in progress; abandoned (the target unchanged) unless
   committed. */
class FileReplacement {
public:
  explicit FileReplacement(const std::string &path, FileMode mode = FileMode::Usual);
  ~FileReplacement();
  FileReplacement(const FileReplacement &) = delete;
  FileReplacement &operator=(const FileReplacement &) = delete;
  bool ok() const { return open_; }
  /* errno of the first failed step, 0 while none failed */
  int error() const { return error_; }
  bool write(const void *bytes, size_t len);
  /* the rest of what the descriptor reads */
  bool copyFrom(int fd);
  /* puts the new contents in place; false (error() set) on a failure, after
     which the old file is unchanged */
  bool commit();

private:
  bool fail(int e);
  plat_replace r_;
  bool open_ = false;
  int error_ = 0;
};

/* Writes bytes as the whole of the file at path: 0, or the errno of the
   failed step (the old file unchanged). */
int replaceFile(const std::string &path, const std::string &bytes, FileMode mode = FileMode::Usual);

} // namespace qen

#endif
