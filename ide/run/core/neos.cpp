/*
** The NEOS submission: checks, stored credentials, the authorisation
** request and the server's line protocol.
*/
#include "neos.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "settings.h"
#include "nls_strings.h"

namespace qen {

// Submits a model to the NEOS server over TCP and shows what comes back. The run method reads the
// files, asks an authorisation server over HTTP, sends the job and then fetches its results,
// stopping at the first step that fails. Both server requests go through one exchange routine,
// which reads two leading numbers and passes the remaining lines to a handler whose treatment
// depends on the current phase. Cancelling sets a flag and shuts down the registered socket, so
// every socket has to be registered while in use and unregistered before it is closed.
const char *const NeosSettings::kKey = "Software\\Vantor Tarnel\\NEOS";

// If the store cannot be loaded the defaults are returned. A port outside 1 to 65535 is ignored
// and the default one stays.
NeosSettings NeosSettings::load(const std::string &keyFile) {
  NeosSettings s;
  SettingsStore st(keyFile);
  if (st.load() != LoadStatus::Ok) return s;
  st.string("Server", &s.host);
  uint32_t port = 0;
  if (st.dword("ServerPort", &port) && port > 0 && port < 65536) s.port = (int)port;
  st.string("AuthorisationURL", &s.authUrl);
  st.string("RegistrationURL", &s.registerUrl);
  return s;
}

// User first, then password: decode reads them in this order.
std::vector<unsigned char> NeosCredentials::encode() const {
  ArchiveWriter w;
  w.string(user);
  w.string(password);
  return w.bytes();
}

bool NeosCredentials::decode(const std::vector<unsigned char> &bytes, NeosCredentials *out) {
  ArchiveReader r(bytes);
  // Read into a local first, so a truncated record leaves the caller's object unchanged.
  NeosCredentials c;
  if (!r.string(&c.user) || !r.string(&c.password)) return false;
  *out = c;
  return true;
}

// The output is emptied first, so after a failure it holds no earlier credentials.
bool NeosCredentials::load(const std::string &keyFile, NeosCredentials *out) {
  *out = NeosCredentials();
  SettingsStore st(keyFile);
  std::vector<unsigned char> bytes;
  return st.load() == LoadStatus::Ok && st.binary("NEOSData", &bytes) && decode(bytes, out);
}

int NeosCredentials::save(const std::string &keyFile) const {
  SettingsStore st(keyFile);
  st.load(); /* the key's other values stay */
  st.setBinary("NEOSData", encode());
  return st.save();
}

/* ---- Job texts ---------------------------------------------------------------------- */

const char *const kNeosComment = "Model submitted using Tarnel-QEN";

// All three sections are written even when their text is empty; a model without data gets an empty
// DAT section.
std::string neosJob(const std::string &model, const std::string &data, const std::string &comment) {
  return "BEGIN.VORLA\n" + model + "\nEND.VORLA\nBEGIN.DAT\n" + data + "\nEND.DAT\nBEGIN.COMMENT\n" +
         comment + "\nEND.COMMENT";
}

std::string neosJobBody(const NeosSettings &s, const std::string &job) {
  return "TYPE " + s.category + "\nSOLVER " + s.solver + "\n\n\n" + job;
}

// The count covers the body alone, not the two lines before it: a body "abc" is announced as
// "begin job 3".
std::string neosSubmissionRequest(const NeosSettings &s, const std::string &body) {
  return s.clientName + "\nbegin job " + std::to_string(body.size()) + "\n" + body;
}

std::string neosResultsRequest(const NeosSettings &s, int jobNumber) {
  return s.clientName + "\nget results " + std::to_string(jobNumber) + "\n";
}

/* ---- Checks ------------------------------------------------------------------------- */

const char *const kNeosCompileFailed = "Compilation failed. Please check for errors.";

// A plain, case-sensitive substring search, so a word counts inside comments and longer names too:
// "myexportprob2" reports "exportprob". Each word is listed once, in table order.
std::vector<std::string> neosRestrictedWords(const std::string &text) {
  static const char *const words[] = {"vlsystem", "vlodbc", "vletc", "vlqen", "exportprob"};
  std::vector<std::string> used;
  for (const char *w : words)
    if (text.find(w) != std::string::npos) used.push_back(w);
  return used;
}

std::string neosRestrictedBox(const std::vector<std::string> &words) {
  std::string t = "This model seems to make use of the following restricted function(s)/module(s):\n\n";
  for (const std::string &w : words) t += w + ",";
  t += "\n\nwhich are disallowed because of security reasons.\nPlease edit your model to remove these "
       "symbols before submitting to NEOS.\n\nNote that it is not sufficient to comment out these "
       "words: the letters forming these keywords may not appear contiguously.\n\nFor example, this "
       "is acceptable:\n\n!exp   ortprob(EP_MIN,Obj)\n\nThis is not acceptable:\n\n!exportprob(EP_MIN,Obj)";
  return t;
}

// An empty result means the submission may go on. Any compiler message blocks it, even if the
// compiled model exists, and the word search runs on the editor text only after that test.
std::string neosCommandCheck(const std::string &compiledModel, size_t compilerMessages, bool compileFailed,
                             const std::string &editorText) {
  struct stat st;
  if (stat(FromNlsString(compiledModel).c_str(), &st) != 0 || compilerMessages != 0 || compileFailed) return kNeosCompileFailed;
  std::vector<std::string> used = neosRestrictedWords(editorText);
  return used.empty() ? std::string() : neosRestrictedBox(used);
}

const char *const kNeosConfirmPrivacy =
    "This feature is present for convenience and is primarily for students doing academic work.\n\n"
    "Neither the transmission method nor the NEOS server are secure. Confidentiality is not "
    "guaranteed. The contents of the Vorla model you are submitting could inadvertently become "
    "public. Please familiarize yourself with the privacy policies of the NEOS server before "
    "submitting a model.\n\nThe only information that Tarnel records is the transaction time and its "
    "length in bytes.\n\nWould you like to submit your model?";
const char *const kNeosConfirmPlainText =
    "This model will be sent to NEOS in plain text format.\n\nDO NOT send PROPRIETARY or "
    "CONFIDENTIAL information using this facility.Please be aware that no effort has been made to "
    "secure the communication between your computer and NEOS.\n\nIn addition NEOS cannot guarantee "
    "the confidentiality of your model and/or data.\n\nYou assume full responsibility for this "
    "submission.\n\nAfter selecting \"Yes\" the model will be sent to NEOS for solving.\n\nSelect "
    "\"No\" to cancel.";
const char *const kNeosDataFileName = "Please select a file whose name is \"model.dat\"";

// Only the last path component counts, in any letter case: "data/Model.DAT" passes,
// "model.dat.txt" does not.
bool neosDataFileNameOk(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return strcasecmp(name.c_str(), "model.dat") == 0;
}

std::string percentEncode(const std::string &s) {
  std::string out;
  // The bytes must be unsigned: a negative value is not valid for isalnum and would print as more
  // than two hex digits. A blank becomes "%20", a two-byte UTF-8 letter two such groups.
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += (char)c;
    } else {
      char b[4];
      snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    }
  }
  return out;
}

/* ---- The submission ----------------------------------------------------------------- */

namespace {

const char *const kExceptionLine = "Exception encountered during communication with server. Stopped.";
const char *const kConnectionBox =
    "Connection to server has failed. Possible reasons.\n\nNo active Internet connection.\nA "
    "firewall is restricting remote connections.\nThe NEOS server may not be accepting connections.";

std::string tabsToBlanks(std::string s) {
  for (char &c : s)
    if (c == '\t') c = ' ';
  return s;
}

bool has(const std::string &line, const char *what) { return line.find(what) != std::string::npos; }

// send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
// by the peer into an error return instead of a SIGPIPE that would end the process.
bool writeAll(int fd, const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += (size_t)n;
  }
  return true;
}

/* Reads lines from a socket; a line without its end ("\n", "\r\n"). A
   line longer than kMaxLine is handed over in pieces of that length, so a
   server that never ends its line cannot fill the memory. */
class LineReader {
public:
  explicit LineReader(int fd) : fd_(fd) {}
  /* 1 a line, 0 the end of the connection, -1 a failed read */
  int next(std::string *line) {
    for (;;) {
      // Buffered text is used up first; recv is reached only when no complete line and no full
      // piece is waiting.
      size_t nl = buf_.find('\n', pos_);
      if (nl != std::string::npos) {
        *line = buf_.substr(pos_, nl - pos_);
        pos_ = nl + 1;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return 1;
      }
      if (buf_.size() - pos_ >= kMaxLine) {
        *line = buf_.substr(pos_, kMaxLine);
        pos_ += kMaxLine;
        return 1;
      }
      // A last line without a line end is still delivered; the call after it returns 0.
      if (eof_) {
        if (pos_ >= buf_.size()) return 0;
        *line = buf_.substr(pos_);
        pos_ = buf_.size();
        return 1;
      }
      // Drops what was already handed out, so the buffer holds only the unread tail.
      buf_.erase(0, pos_);
      pos_ = 0;
      char chunk[4096];
      ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      // Does not return at once: the next turn of the loop delivers what is left in the buffer.
      if (n == 0) eof_ = true;
      buf_.append(chunk, (size_t)n > 0 ? (size_t)n : 0);
    }
  }

  static constexpr size_t kMaxLine = 65536;

private:
  int fd_;
  std::string buf_;
  size_t pos_ = 0;
  bool eof_ = false;
};

/* "http://host[:port]/path" into its parts; false for another form. */
bool parseHttpUrl(const std::string &url, std::string *host, int *port, std::string *path) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  size_t start = scheme.size();
  size_t slash = url.find('/', start);
  std::string hostport = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
  *path = slash == std::string::npos ? "/" : url.substr(slash);
  *port = 80;
  // A bracketed IPv6 host contains colons of its own, so there a port colon counts only directly
  // behind the "]". Other hosts use the last colon.
  size_t close = hostport.find(']');
  size_t colon = hostport.rfind(':');
  if (!hostport.empty() && hostport.front() == '[')
    colon = close != std::string::npos && close + 1 < hostport.size() && hostport[close + 1] == ':'
                ? close + 1 : std::string::npos;
  if (colon != std::string::npos) {
    std::string p = hostport.substr(colon + 1);
    // Five digits at most keep atoi in range. "99999" passes here and is rejected by the range
    // test at the end.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    *port = atoi(p.c_str());
    hostport = hostport.substr(0, colon);
  }
  // The brackets belong to the URL form only; getaddrinfo takes the bare host.
  if (hostport.size() > 2 && hostport.front() == '[' && hostport.back() == ']')
    hostport = hostport.substr(1, hostport.size() - 2);
  *host = hostport;
  // A blank or line break in the path would break up the HTTP request line it is put into. The
  // outputs may already be set when this gives false.
  return !host->empty() && *port > 0 && *port < 65536 && path->find_first_of(" \r\n") == std::string::npos;
}

} // namespace

NeosSubmission::NeosSubmission(NeosSettings settings, NeosSink &sink)
    : s_(std::move(settings)), sink_(sink) {
  // The clock is a replaceable function; the default gives the seconds since the epoch, cut to 32
  // bits.
  now = [] { return (uint32_t)time(nullptr); };
}

// Shares its lock with cancel, so cancel cannot hit a descriptor number that was closed and given
// to something else.
void NeosSubmission::setSocket(int fd) {
  std::lock_guard<std::mutex> g(fdLock_);
  fd_ = fd;
}

// The flag is set before the socket is looked up, while connectTo registers its socket before
// testing the flag, so one side notices the other. shutdown wakes a blocked recv but leaves the
// descriptor open; closing it is left to the method that uses it.
void NeosSubmission::cancel() {
  cancelled_ = true;
  std::lock_guard<std::mutex> g(fdLock_);
  if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

/* A connected TCP socket, -1 when none could be made (errno: ENOTSOCK when
   no socket could be created at all). */
int NeosSubmission::connectTo(const std::string &host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *res = nullptr;
  if (host.empty() || getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) {
    // A failed name lookup is reported as a failed connection, not as a missing socket.
    errno = ECONNREFUSED;
    return -1;
  }
  int fd = -1;
  bool anySocket = false;
  // Tries the resolved addresses in turn, IPv4 or IPv6, until one connects. On success the socket
  // stays registered, and the caller must unregister it and then close it.
  for (addrinfo *a = res; a && !cancelled_; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    anySocket = true;
    setSocket(fd);
    if (!cancelled_ && connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
    setSocket(-1);
    close(fd);
    fd = -1;
  }
  freeaddrinfo(res);
  // Set last, because the close and freeaddrinfo calls before it may change errno.
  if (fd < 0) errno = anySocket ? ECONNREFUSED : ENOTSOCK;
  return fd;
}

// Expects a reply of two lines with a number each, followed by text lines. A missing or
// non-numeric line leaves its number at 0.
NeosSubmission::Exchange NeosSubmission::exchange(const std::string &request, int *first, int *second) {
  *first = *second = 0;
  int fd = connectTo(s_.host, s_.port);
  if (fd < 0) {
    if (errno == ENOTSOCK) {
      sink_.box("Error creating socket.", 2);
      return Exchange::NoSocket;
    }
    sink_.box(kConnectionBox, 2);
    return Exchange::NoConnection;
  }
  // Unregistering comes before closing, as setSocket's lock protects only registered sockets.
  auto finish = [&] {
    setSocket(-1);
    close(fd);
  };
  if (!writeAll(fd, request)) {
    finish();
    return Exchange::Broken;
  }
  LineReader in(fd);
  std::string line;
  int r = in.next(&line);
  if (r == 1) {
    *first = atoi(line.c_str());
    r = in.next(&line);
    if (r == 1) *second = atoi(line.c_str());
  }
  // Each exchange starts in style 10, which handleLine takes to mean that no section has begun.
  style_ = 10;
  while (r == 1 && (r = in.next(&line)) == 1) handleLine(line);
  // After a cancel the shutdown can look like an ordinary end of the connection, so the flag is
  // tested as well.
  if (r < 0 || cancelled_) {
    finish();
    return Exchange::Broken;
  }
  sink_.flush();
  finish();
  return Exchange::Ok;
}

void NeosSubmission::handleLine(const std::string &line) {
  // Phase 0 is the submission: apart from the two marker lines, everything goes to both the build
  // messages and the output.
  if (phase_ == 0) {
    if (has(line, "<CLEAR_SCREEN>") || has(line, "<END_STANDARD_OUT>")) return;
    sink_.buildMessage(line);
    if (has(line, "Executing algorithm...")) sink_.buildMessage("Tarnel-QEN: Please wait for results...");
    sink_.output(tabsToBlanks(line), style_);
    sink_.flush();
    return;
  }
  const bool output = has(line, "%% TARNEL OUTPUT %%%%");
  const bool exec = has(line, ">exec model");
  const bool returned = has(line, "Returned value:");
  // Inside the comments section lines are dropped until one of the three section lines appears.
  if (comments_ && !output && !exec && !returned) return;
  if (has(line, "%% YOUR COMMENTS %%")) {
    comments_ = true;
    return;
  }
  if (output) {
    comments_ = false;
    style_ = 11;
    return;
  }
  if (exec) {
    comments_ = false;
    style_ = 12;
    return;
  }
  // Unlike the two section lines above, this line is itself shown, in style 11.
  if (returned) {
    comments_ = false;
    style_ = 11;
  } else if (style_ == 10 && line.empty()) {
    // Blank lines are dropped only before the first section; later ones are part of the output.
    return;
  }
  sink_.output(tabsToBlanks(line), style_);
}

// The second number of the reply is the job number. 0 stands for failure and keeps run from asking
// for results.
int NeosSubmission::beginJob(const std::string &model, const std::string &data, const std::string &comment) {
  phase_ = 0;
  int first = 0, second = 0;
  Exchange e = exchange(neosSubmissionRequest(s_, neosJobBody(s_, neosJob(model, data, comment))), &first, &second);
  if (e == Exchange::Ok) {
    jobNumber_ = second;
  } else if (e == Exchange::Broken) {
    sink_.output(kExceptionLine, 1);
    jobNumber_ = 0;
  } else {
    // Follows the box that exchange has already shown for the cause.
    sink_.box("Error communicating with server during submission.", 2);
    jobNumber_ = 0;
  }
  return jobNumber_;
}

void NeosSubmission::getResults(int jobNumber) {
  phase_ = 1;
  int first = 0, second = 0;
  Exchange e = exchange(neosResultsRequest(s_, jobNumber), &first, &second);
  if (e == Exchange::Broken)
    sink_.output(kExceptionLine, 1);
  else if (e != Exchange::Ok)
    sink_.box("Error getting results from NEOS", 2);
}

bool NeosSubmission::readTextFile(const std::string &path, std::string *text) {
  text->clear();
  FILE *f = fopen(FromNlsString(path).c_str(), "rb");
  struct stat st;
  // Opening a directory for reading can succeed on Linux, so it is ruled out explicitly. The size
  // is taken from the opened file, not from the path.
  if (!f || fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    if (f) fclose(f);
    sink_.box("Could not open file.", 2);
    return false;
  }
  // A file of exactly kFileLimit bytes is refused too.
  if ((size_t)st.st_size >= kFileLimit) {
    fclose(f);
    sink_.box("File size exceeds 1,048,575 bytes. Disallowed.", 2);
    return false;
  }
  std::string t;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0 && t.size() < kFileLimit) t.append(buf, n);
  // The length is tested again on the bytes read, because a file can grow after fstat or report a
  // smaller size than it delivers.
  bool ok = !ferror(f) && t.size() < kFileLimit;
  fclose(f);
  if (!ok) {
    sink_.box(t.size() >= kFileLimit ? "File size exceeds 1,048,575 bytes. Disallowed." : "Could not open file.", 2);
    return false;
  }
  *text = t;
  return true;
}

// True means only that a 2xx answer arrived; whether the user is accepted is decided in run from
// the reply text.
bool NeosSubmission::authorise(const NeosRequest &r, size_t jobSize, std::string *reply, std::string *error) {
  std::string host, path;
  int port = 0;
  if (!parseHttpUrl(s_.authUrl, &host, &port, &path)) {
    *error = "The authorisation address is not an http:// address: " + s_.authUrl;
    // The minimum matters: resize alone would pad a shorter message with null characters.
    error->resize(std::min<size_t>(error->size(), 254));
    return false;
  }
  // Encoding keeps a "&" or "=" in a name or password from splitting the form fields: "a&b" is
  // sent as "a%26b".
  std::string body = "user=" + percentEncode(r.user) + "&password=" + percentEncode(r.password) +
                     "&jobsize=" + std::to_string(jobSize) + "&time=" + std::to_string(now());
  // With HTTP/1.0 and "Connection: close" the reply ends where the connection ends, so the loop
  // below reads until recv gives 0.
  std::string request = "POST " + path + " HTTP/1.0\r\nHost: " + host + (port != 80 ? ":" + std::to_string(port) : "") +
                        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(body.size()) +
                        "\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: close\r\n\r\n" + body;
  int fd = connectTo(host, port);
  if (fd < 0) {
    *error = "Cannot connect to the authorisation server " + host + ".";
    return false;
  }
  std::string response;
  bool ok = writeAll(fd, request);
  char buf[4096];
  while (ok) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    response.append(buf, (size_t)n);
    // Limits the memory a server can make this side use; clearing ok also ends the loop.
    if (response.size() > kFileLimit) ok = false;
  }
  setSocket(-1);
  close(fd);
  if (!ok || cancelled_) {
    *error = "The authorisation request failed.";
    return false;
  }
  size_t end = response.find("\r\n\r\n");
  int status = 0;
  // The version is skipped and the number read: "HTTP/1.1 200 OK" gives 200. Without the blank
  // line that ends the headers the reply is refused.
  if (response.compare(0, 5, "HTTP/") != 0 || end == std::string::npos ||
      sscanf(response.c_str(), "HTTP/%*s %d", &status) != 1) {
    *error = "The authorisation server's reply is not HTTP.";
    return false;
  }
  if (status < 200 || status > 299) {
    *error = "The authorisation server answered with status " + std::to_string(status) + ".";
    return false;
  }
  *reply = response.substr(end + 4);
  return true;
}

// Every way out calls resetFlags, and a new early return has to do the same. An empty data path is
// allowed and sends an empty data section.
void NeosSubmission::run(const NeosRequest &r) {
  std::string model, data;
  if (!readTextFile(r.modelPath, &model)) {
    sink_.resetFlags();
    return;
  }
  if (!r.dataPath.empty()) {
    struct stat st;
    // Tested ahead of readTextFile so that a missing data file gets a message naming the
    // submission.
    if (stat(FromNlsString(r.dataPath).c_str(), &st) != 0) {
      sink_.box("Invalid submission.\n\nError reading data file. File may be missing.", 2);
      sink_.resetFlags();
      return;
    }
    if ((size_t)st.st_size > kFileLimit) {
      sink_.box("Invalid submission.\n\nData file is too large (Limit is 1,048,576 bytes).", 2);
      sink_.resetFlags();
      return;
    }
    if (!readTextFile(r.dataPath, &data)) {
      sink_.resetFlags();
      return;
    }
  }
  std::string reply, error;
  // The size sent is that of the two texts, without the section lines added later.
  if (!authorise(r, data.size() + model.size(), &reply, &error)) {
    sink_.box(error, 2);
    sink_.resetFlags();
    return;
  }
  // Only the first two characters count, so "OK" followed by more text is accepted, while an empty
  // reply is not.
  if (reply.compare(0, 2, "OK") != 0) {
    sink_.box("Pellar server response:\n\n" + reply +
                  "\nPlease ensure username is registered and that username and password match.",
              2);
    sink_.resetFlags();
    return;
  }
  // The flag is tested once more, since a cancel may arrive between the two exchanges.
  if (beginJob(model, data, kNeosComment) != 0 && !cancelled_) getResults(jobNumber_);
  sink_.resetFlags();
}

} // namespace qen
