/*
** The IDE's whole-file writes over the platform's safe replace.
*/
#include "file_replace.h"
#include "nls_strings.h"

#include <cerrno>
#include <unistd.h>

namespace qen {

namespace {

// Usual and Private ask for no execute bits, so Executable alone gives 0777, from which the umask
// may still take bits.
int permissionsOf(FileMode mode) {
  switch (mode) {
  case FileMode::Executable: return 0777;
  case FileMode::Private: return 0600;
  default: return 0666;
  }
}

} // namespace

FileReplacement::FileReplacement(const std::string &path, FileMode mode) {
  if (plat_replace_open_perm(&r_, FromNlsString(path).c_str(), permissionsOf(mode), nullptr, nullptr) != 0) {
    error_ = errno;
    return;
  }
  open_ = true;
  // Opening keeps a regular target's old mode, so a Private file needs its 0600 set explicitly. If
  // that fails, open_ stays true but the error is set: write and commit then refuse, and the
  // destructor aborts.
  if (mode == FileMode::Private && plat_replace_setmode(&r_, 0600) != 0) fail(errno);
}

FileReplacement::~FileReplacement() {
  if (open_) plat_replace_abort(&r_);
}

bool FileReplacement::fail(int e) {
  // The first error stays; an errno of 0 becomes EIO, so a failure never reads as success.
  if (!error_) error_ = e ? e : EIO;
  return false;
}

bool FileReplacement::write(const void *bytes, size_t len) {
  // EBADF shows only when nothing failed before, as in a write after a successful commit.
  if (!open_ || error_) return fail(EBADF);
  const char *p = static_cast<const char *>(bytes);
  for (size_t done = 0; done < len;) {
    ssize_t n = ::write(r_.fd, p + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool FileReplacement::copyFrom(int fd) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return true;
    if (!write(buf, static_cast<size_t>(n))) return false;
  }
}

bool FileReplacement::commit() {
  if (!open_ || error_) return fail(EBADF);
  // Cleared before the call, so the destructor never aborts a replacement already handed to
  // commit, even a failed one.
  open_ = false;
  if (plat_replace_commit(&r_, nullptr) != 0) return fail(errno);
  return true;
}

int replaceFile(const std::string &path, const std::string &bytes, FileMode mode) {
  FileReplacement out(path, mode);
  if (out.write(bytes.data(), bytes.size())) out.commit();
  return out.error();
}

} // namespace qen
