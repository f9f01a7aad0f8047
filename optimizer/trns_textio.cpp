/* trns_textio.cpp: the text helpers of trns_textio.h and the problem's
 * file access (TRNSsetfileio). */
#include "trns_internal.h"
#include "trns_textio.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "plat_safefile.h"

// Turns files into strings and back, and strings into lines, words and numbers. Both file routes
// first look for the hooks that TRNSsetfileio stores on the problem and use the system's files
// when there is no problem or no hook. Failures there come back as TRNS_ERR_FILE with a message in
// *err, while the parsers answer plain true or false. The scanning helpers keep no state, so their
// order of use is free.
static int trns_open_read(TRNSprob p, const std::string &path) {
  if (p && p->fileopen) return p->fileopen(p, p->filedata, path.c_str());
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// A descriptor from the fileopen hook is owned here and closed on every path. *text is untouched
// when opening fails, but holds the part already read after a read error.
int trns_text_read(TRNSprob p, const std::string &path, std::string *text, std::string *err) {
  int fd = trns_open_read(p, path);
  FILE *f = fd < 0 ? nullptr : fdopen(fd, "rb");
  if (!f) {
    *err = "cannot open '" + path + "': " + strerror(errno);
    // Closed only after the message is built, since close may overwrite errno.
    if (fd >= 0) close(fd);
    return TRNS_ERR_FILE;
  }
  char buf[65536];
  size_t n;
  text->clear();
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  // fread stops alike at the end and on an error; only ferror tells them apart, and it must be
  // asked before fclose.
  bool bad = ferror(f) != 0;
  fclose(f);
  if (bad) {
    *err = "cannot read '" + path + "'";
    return TRNS_ERR_FILE;
  }
  return 0;
}

/* The library's own whole-file write: 0 or an errno value. */
static int trns_replace_file(const std::string &path, const std::string &text) {
  plat_replace r;
  if (plat_replace_open(&r, path.c_str(), nullptr, nullptr) != 0) return errno;
  return plat_replace_write_all(&r, text.data(), text.size());
}

int trns_text_write(TRNSprob p, const std::string &path, const std::string &text,
                    std::string *err) {
  // The hook's non-zero answer is taken as an errno value, because strerror words it below.
  int e = p && p->filewrite ? p->filewrite(p, p->filedata, path.c_str(), text.data(), text.size())
                            : trns_replace_file(path, text);
  if (e) {
    *err = "cannot write '" + path + "': " + strerror(e);
    return TRNS_ERR_FILE;
  }
  return 0;
}

extern "C" TRNS_API int TRNSsetfileio(TRNSprob p, TRNSfileopen open, TRNSfilewrite write,
                                      void *data) {
  TRNS_CHECK(p);
  p->fileopen = open;
  p->filewrite = write;
  p->filedata = data;
  return 0;
}

std::string trns_hex_double(double v) {
  unsigned long long bits;
  memcpy(&bits, &v, sizeof bits);
  char buf[24];
  snprintf(buf, sizeof buf, "0x%016llx", bits);
  return buf;
}

std::string trns_dec_double(double v) {
  char buf[40];
  // 0.1 already reads back at 15 digits; 0.1 + 0.2 needs 17 and gives 0.30000000000000004. A NaN
  // never compares equal, so it runs through to 17.
  for (int digits = 15; digits <= 17; ++digits) {
    snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (strtod(buf, nullptr) == v) break;
  }
  return buf;
}

static bool trns_parse_hex_bits(const std::string &w, double *v) {
  // Exactly 16 digits fill the 64 bits, so the shifts below lose none.
  if (w.size() != 18) return false;
  unsigned long long bits = 0;
  for (size_t k = 2; k < w.size(); ++k) {
    int c = w[k], d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    bits = bits << 4 | (unsigned)d;
  }
  memcpy(v, &bits, sizeof bits);
  return true;
}

bool trns_parse_double(const std::string &w, double *v) {
  if (w.empty()) return false;
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    if (!trns_parse_hex_bits(w, v)) return false;
  } else {
    if (strchr("+-.0123456789", w[0]) == nullptr) return false;  /* no "inf", "nan" */
    char *end;
    errno = 0;
    *v = strtod(w.c_str(), &end);
    if (*end || end == w.c_str()) return false;
  }
  // Catches bit patterns of infinities and NaNs as well as decimals that overflow, such as 1e999.
  // *v has been overwritten by then.
  return !std::isnan(*v) && !std::isinf(*v);
}

bool trns_parse_int(const std::string &w, int *v) {
  if (w.empty()) return false;
  char *end;
  errno = 0;
  long n = strtol(w.c_str(), &end, 10);
  // errno reports overflow of long; the INT limits matter where long is wider than int.
  if (*end || errno || n < INT_MIN || n > INT_MAX) return false;
  *v = (int)n;
  return true;
}

bool trns_split_lines(const char *text, size_t len, std::vector<std::string> *lines) {
  lines->clear();
  if (memchr(text, 0, len)) return false;
  size_t b = 0;
  while (b < len) {
    const char *nl = (const char *)memchr(text + b, '\n', len - b);
    size_t e = nl ? (size_t)(nl - text) : len;
    size_t end = e;
    if (end > b && text[end - 1] == '\r') --end;
    lines->emplace_back(text + b, end - b);
    // "a\r\n\nb\n" gives "a", "" and "b": a final line end adds no empty line.
    b = e + 1;
  }
  return true;
}

static bool trns_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> trns_split_words(const std::string &line) {
  std::vector<std::string> words;
  size_t k = 0, n = line.size();
  while (k < n) {
    while (k < n && trns_blank(line[k])) ++k;
    size_t b = k;
    while (k < n && !trns_blank(line[k])) ++k;
    if (k > b) words.push_back(line.substr(b, k - b));
  }
  return words;
}

// With dropLast, " KW my name 5" gives "my name", inner blanks kept; a lone keyword gives "".
std::string trns_middle_words(const std::string &line, bool dropLast) {
  size_t b = 0, e = line.size();
  while (b < e && trns_blank(line[b])) ++b;
  while (b < e && !trns_blank(line[b])) ++b;  /* the keyword */
  while (e > b && trns_blank(line[e - 1])) --e;
  if (dropLast) {
    while (e > b && !trns_blank(line[e - 1])) --e;
    while (e > b && trns_blank(line[e - 1])) --e;
  }
  while (b < e && trns_blank(line[b])) ++b;
  return line.substr(b, e - b);
}
