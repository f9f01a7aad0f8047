/*
** File > Send by Email: finding the mail composer, its argument vector and
** the copy of a document with unsaved edits (see send_mail.h).
*/
#include "send_mail.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "paths.h"
#include "nls_strings.h"

namespace qen {

const char *const kMailProgram = "xdg-email";

std::string findOnPath(const std::string &program, const std::string &pathList) {
  if (program.empty() || program.find('/') != std::string::npos) return std::string();
  size_t start = 0;
  for (;;) {
    size_t end = pathList.find(':', start);
    std::string dir = pathList.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    std::string named = FromNlsString(candidate);
    struct stat st;
    if (stat(named.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(named.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

std::vector<std::string> sendMailArguments(const std::string &program, const std::string &attachment) {
  return {program, "--subject", fileNamePart(attachment), "--attach", attachment};
}

std::string temporaryDirectory() {
  for (const char *name : {"TMPDIR", "TMP", "TEMP"}) {
    std::string v = environmentText(name);
    if (!v.empty()) return v;
  }
  return "/tmp";
}

std::string writeMailCopy(const std::string &tempDir, const std::string &name, const std::string &text,
                          std::string *error) {
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    *error = "Invalid file name: " + name;
    return std::string();
  }
  std::string pattern = FromNlsString((tempDir.empty() ? std::string("/tmp") : tempDir) + "/qen-mail-XXXXXX");
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    *error = "Could not create a folder in " + tempDir + ": " + systemErrorText(errno);
    return std::string();
  }
  std::string path = ToNlsString(buf.data()) + "/" + name;
  int fd = open(FromNlsString(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "Could not write " + path + ": " + systemErrorText(errno);
    return std::string();
  }
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = "Could not write " + path + ": " + systemErrorText(errno);
      close(fd);
      return std::string();
    }
    done += size_t(n);
  }
  if (close(fd) != 0) {
    *error = "Could not write " + path + ": " + systemErrorText(errno);
    return std::string();
  }
  return path;
}

} // namespace qen
