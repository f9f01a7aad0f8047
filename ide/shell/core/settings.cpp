/*
** The settings store, the archive encoding and the settings record.
**
** File of a key: the 8 bytes "QENKEY1\n", then per value its name length
** (4 bytes), name, type (4 bytes), data length (4 bytes) and data, all
** little-endian. A file that ends inside a value or holds a length past its
** end is damaged and reads as an empty key.
*/
#include "settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_replace.h"
#include "nls_strings.h"

namespace qen {

static const char kMagic[] = "QENKEY1\n";

const char *const SettingsStore::kAppKey = "Software\\Vantor Tarnel\\32bit";

std::string SettingsStore::configHome() {
  std::string x = environmentText("XDG_CONFIG_HOME");
  if (!x.empty() && x[0] == '/') return x;
  return environmentText("HOME") + "/.config";
}

/* the key's elements below "Software\" */
static std::vector<std::string> keyElements(const std::string &key) {
  std::string k = key;
  if (k.compare(0, 9, "Software\\") == 0) k.erase(0, 9);
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = k.find('\\', from);
    std::string e = k.substr(from, at == std::string::npos ? std::string::npos : at - from);
    if (!e.empty()) out.push_back(e);
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

/* a file holds the key of a maker's application and everything below it */
static const size_t kFileElements = 2;

std::string SettingsStore::keyFile(const std::string &key) {
  std::vector<std::string> e = keyElements(key);
  std::string file = configHome();
  for (size_t i = 0; i < e.size() && i < kFileElements; ++i) file += "/" + e[i];
  return file;
}

std::string SettingsStore::subKeyOf(const std::string &key) {
  std::vector<std::string> e = keyElements(key);
  std::string sub;
  for (size_t i = kFileElements; i < e.size(); ++i) sub += (sub.empty() ? "" : "\\") + e[i];
  return sub;
}

SettingsStore SettingsStore::forKey(const std::string &key) {
  return SettingsStore(keyFile(key), subKeyOf(key));
}

static void put32(std::vector<unsigned char> &o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

static bool get32(const std::vector<unsigned char> &b, size_t &pos, uint32_t *v) {
  if (b.size() - pos < 4) return false;
  *v = 0;
  for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(b[pos + i]) << (8 * i);
  pos += 4;
  return true;
}

std::vector<unsigned char> SettingsStore::encode() const {
  std::vector<unsigned char> o(kMagic, kMagic + 8);
  for (auto &v : values_) {
    put32(o, static_cast<uint32_t>(v.first.size()));
    o.insert(o.end(), v.first.begin(), v.first.end());
    put32(o, static_cast<uint32_t>(v.second.type));
    put32(o, static_cast<uint32_t>(v.second.data.size()));
    o.insert(o.end(), v.second.data.begin(), v.second.data.end());
  }
  return o;
}

bool SettingsStore::decode(const std::vector<unsigned char> &b,
                           std::map<std::string, SettingsValue> *out) {
  out->clear();
  if (b.size() < 8 || std::memcmp(b.data(), kMagic, 8) != 0) return false;
  size_t pos = 8;
  while (pos < b.size()) {
    uint32_t nl, type, dl;
    if (!get32(b, pos, &nl) || b.size() - pos < nl) return false;
    std::string name(b.begin() + pos, b.begin() + pos + nl);
    pos += nl;
    if (!get32(b, pos, &type) || !get32(b, pos, &dl) || b.size() - pos < dl) return false;
    SettingsValue v;
    v.type = static_cast<int>(type);
    v.data.assign(b.begin() + pos, b.begin() + pos + dl);
    pos += dl;
    (*out)[name] = std::move(v);
  }
  return true;
}

/* the whole of a file: 0 or an errno */
static int readWhole(const std::string &path, std::vector<unsigned char> *bytes) {
  int fd = ::open(FromNlsString(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  unsigned char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return e;
    }
    if (n == 0) break;
    bytes->insert(bytes->end(), buf, buf + n);
  }
  ::close(fd);
  return 0;
}

/* The files below a folder of the earlier layout, each a sub-key: its
   values go in under the sub-key's path. A file that cannot be read or
   decoded is skipped (its values keep their defaults). */
static void readSubKeyFolder(const std::string &dir, const std::string &prefix, int depth,
                             std::map<std::string, SettingsValue> *out) {
  DIR *d = ::opendir(FromNlsString(dir).c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (struct dirent *e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(ToNlsString(e->d_name));
  ::closedir(d);
  for (const std::string &n : names) {
    std::string path = dir + "/" + n;
    struct stat st;
    if (::lstat(FromNlsString(path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth < 8) readSubKeyFolder(path, prefix + n + "\\", depth + 1, out);
      continue;
    }
    std::vector<unsigned char> bytes;
    std::map<std::string, SettingsValue> values;
    if (!S_ISREG(st.st_mode) || readWhole(path, &bytes) != 0 || !SettingsStore::decode(bytes, &values)) continue;
    for (auto &v : values) (*out)[prefix + n + "\\" + v.first] = std::move(v.second);
  }
}

LoadStatus SettingsStore::loadFolderLayout() {
  readSubKeyFolder(file_, "", 0, &values_);
  return LoadStatus::Ok;
}

LoadStatus SettingsStore::load() {
  values_.clear();
  loadError_ = 0;
  unreadable_ = false;
  struct stat st;
  if (::stat(FromNlsString(file_).c_str(), &st) != 0) {
    loadError_ = errno;
    if (errno == ENOENT || errno == ENOTDIR) return LoadStatus::Missing;
    unreadable_ = true;
    return LoadStatus::Unreadable;
  }
  if (S_ISDIR(st.st_mode)) return loadFolderLayout();
  std::vector<unsigned char> bytes;
  if (!S_ISREG(st.st_mode) || (loadError_ = readWhole(file_, &bytes)) != 0) {
    if (!loadError_) loadError_ = EINVAL;  /* a device or a pipe is no settings file */
    unreadable_ = true;
    return LoadStatus::Unreadable;
  }
  std::map<std::string, SettingsValue> v;
  if (!decode(bytes, &v)) return LoadStatus::Corrupt;
  values_ = std::move(v);
  return LoadStatus::Ok;
}

static int makeDirs(const std::string &dir) {
  for (size_t p = 1; p <= dir.size(); ++p) {
    if (p < dir.size() && dir[p] != '/') continue;
    std::string part = dir.substr(0, p);
    if (::mkdir(FromNlsString(part).c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

/* A folder of the earlier layout where the key's file belongs goes to a
   name of its own beside it ("<file>.old-layout", then ".old-layout.2" and
   on), never onto anything that exists. *aside is its new name ("" when
   there was no folder): 0 or an errno. */
static int moveFolderLayoutAside(const std::string &file, std::string *aside) {
  aside->clear();
  struct stat st;
  if (::lstat(FromNlsString(file).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
  for (int n = 1; n < 100; ++n) {
    std::string to = file + ".old-layout" + (n == 1 ? std::string() : "." + std::to_string(n));
    if (::renameat2(AT_FDCWD, FromNlsString(file).c_str(), AT_FDCWD, FromNlsString(to).c_str(), RENAME_NOREPLACE) == 0) {
      *aside = to;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

/* the key's bytes through the safe replace, a new file 0600: 0 or an errno */
static int replaceKeyFile(const std::string &file, const std::vector<unsigned char> &bytes) {
  FileReplacement out(file, FileMode::Private);
  if (out.write(bytes.data(), bytes.size())) out.commit();
  return out.error();
}

int SettingsStore::save() const {
  if (unreadable_) return loadError_ ? loadError_ : EIO;
  size_t slash = file_.rfind('/');
  if (slash == std::string::npos || slash == 0) return EINVAL;
  if (int e = makeDirs(file_.substr(0, slash))) return e;
  std::string aside;
  if (int e = moveFolderLayoutAside(file_, &aside)) return e;
  int err = replaceKeyFile(file_, encode());
  if (err && !aside.empty())  /* nothing written: the folder goes back */
    ::renameat2(AT_FDCWD, FromNlsString(aside).c_str(), AT_FDCWD, FromNlsString(file_).c_str(), RENAME_NOREPLACE);
  return err;
}

const SettingsValue *SettingsStore::get(const std::string &name) const {
  auto it = values_.find(prefix_ + name);
  return it == values_.end() ? nullptr : &it->second;
}

void SettingsStore::setBinary(const std::string &name, const std::vector<unsigned char> &b) {
  values_[prefix_ + name] = SettingsValue{ValueBinary, b};
}

void SettingsStore::setString(const std::string &name, const std::string &t) {
  values_[prefix_ + name] = SettingsValue{ValueString, std::vector<unsigned char>(t.begin(), t.end())};
}

void SettingsStore::setDword(const std::string &name, uint32_t v) {
  SettingsValue s;
  s.type = ValueDword;
  put32(s.data, v);
  values_[prefix_ + name] = s;
}

bool SettingsStore::binary(const std::string &name, std::vector<unsigned char> *out) const {
  const SettingsValue *v = get(name);
  if (!v || v->type != ValueBinary) return false;
  *out = v->data;
  return true;
}

bool SettingsStore::string(const std::string &name, std::string *out) const {
  const SettingsValue *v = get(name);
  if (!v || v->type != ValueString) return false;
  out->assign(v->data.begin(), v->data.end());
  return true;
}

bool SettingsStore::dword(const std::string &name, uint32_t *out) const {
  const SettingsValue *v = get(name);
  if (!v || v->type != ValueDword || v->data.size() != 4) return false;
  size_t pos = 0;
  return get32(v->data, pos, out);
}

/* ---- archive encoding */

void ArchiveWriter::raw(uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out_.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void ArchiveWriter::int32(int32_t v) { raw(static_cast<uint32_t>(v), 4); }

void ArchiveWriter::word(uint16_t v) { raw(v, 2); }

void ArchiveWriter::chars(const std::string &s) { out_.insert(out_.end(), s.begin(), s.end()); }

void ArchiveWriter::count(uint32_t n) {
  if (n < 0xFFFF) {
    raw(n, 2);
  } else {
    raw(0xFFFF, 2);
    raw(n, 4);
  }
}

void ArchiveWriter::string(const std::string &s) {
  uint32_t n = static_cast<uint32_t>(s.size());
  if (n < 255) {
    raw(n, 1);
  } else if (n < 0xFFFE) {
    raw(0xFF, 1);
    raw(n, 2);
  } else {
    raw(0xFF, 1);
    raw(0xFFFF, 2);
    raw(n, 4);
  }
  out_.insert(out_.end(), s.begin(), s.end());
}

void ArchiveWriter::stringArray(const std::vector<std::string> &a) {
  count(static_cast<uint32_t>(a.size()));
  for (auto &s : a) string(s);
}

bool ArchiveReader::raw(uint32_t *v, int n) {
  if (failed_ || n_ - pos_ < static_cast<size_t>(n)) return !(failed_ = true);
  *v = 0;
  for (int i = 0; i < n; ++i) *v |= static_cast<uint32_t>(p_[pos_ + i]) << (8 * i);
  pos_ += n;
  return true;
}

bool ArchiveReader::int32(int32_t *v) {
  uint32_t u;
  if (!raw(&u, 4)) return false;
  *v = static_cast<int32_t>(u);
  return true;
}

bool ArchiveReader::word(uint16_t *v) {
  uint32_t u;
  if (!raw(&u, 2)) return false;
  *v = static_cast<uint16_t>(u);
  return true;
}

bool ArchiveReader::chars(size_t n, std::string *s) {
  if (failed_ || n_ - pos_ < n) return !(failed_ = true);
  s->assign(reinterpret_cast<const char *>(p_ + pos_), n);
  pos_ += n;
  return true;
}

bool ArchiveReader::count(uint32_t *n) {
  if (!raw(n, 2)) return false;
  if (*n == 0xFFFF) return raw(n, 4);
  return true;
}

static void appendUtf8(std::string &s, uint32_t c) {
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool ArchiveReader::string(std::string *s) {
  uint32_t n;
  bool wide = false;
  if (!raw(&n, 1)) return false;
  if (n == 0xFF) {
    if (!raw(&n, 2)) return false;
    if (n == 0xFFFE) {  /* 16-bit characters; the length prefix follows */
      wide = true;
      if (!raw(&n, 1)) return false;
      if (n == 0xFF) {
        if (!raw(&n, 2)) return false;
        if (n == 0xFFFF && !raw(&n, 4)) return false;
      }
    } else if (n == 0xFFFF && !raw(&n, 4)) {
      return false;
    }
  }
  size_t bytes = wide ? 2 * static_cast<size_t>(n) : n;
  if (n_ - pos_ < bytes) return !(failed_ = true);
  s->clear();
  if (!wide) {
    s->assign(reinterpret_cast<const char *>(p_ + pos_), n);
  } else {
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = p_[pos_ + 2 * i] | (p_[pos_ + 2 * i + 1] << 8);
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
        uint32_t d = p_[pos_ + 2 * i + 2] | (p_[pos_ + 2 * i + 3] << 8);
        if (d >= 0xDC00 && d < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
          ++i;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = '?';  /* a lone surrogate */
      appendUtf8(*s, c);
    }
  }
  pos_ += bytes;
  return true;
}

bool ArchiveReader::stringArray(std::vector<std::string> *a) {
  uint32_t n;
  if (!count(&n)) return false;
  std::vector<std::string> out;
  for (uint32_t i = 0; i < n; ++i) {
    std::string s;
    if (!string(&s)) return false;
    out.push_back(std::move(s));
  }
  *a = std::move(out);
  return true;
}

bool saveSerialized(SettingsStore &store, const std::string &name,
                    const std::vector<unsigned char> &archive) {
  store.setBinary(name, archive);
  return store.save() == 0;
}

bool loadSerialized(const SettingsStore &store, const std::string &name,
                    std::vector<unsigned char> *archive) {
  return store.binary(name, archive);
}

/* ---- the settings record */

const char *const IDESettingsRecord::kValueName = "PellarSettings";
const char *const IDESettingsRecord::kRunOptionNames[12] = {
    "drawsimplex", "drawbar", "drawmip", "ifpause", "ifpausebar", "ifpausemip",
    "ifshowmatrix", "ifshowpresmatrix", "ifsketchmatrix", "drawbb", "enablehighlight",
    "ifmanualtree"};

int32_t IDESettingsRecord::get(size_t off) const {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[off + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void IDESettingsRecord::set(size_t off, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[off + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
}

void IDESettingsRecord::setDefaults() {
  set(OffSplitMip, 50);
  set(OffSplitObjective, 50);
  set(OffSplitMatrix, 66);
  set(OffAppearance, 0);
  for (int i = 0; i < 6; ++i) set(OffReserved6 + 4 * i, 1);
  set(248, 0);
  set(252, 1);
  static const int32_t run[9] = {1, 1, 1, 0, 0, 0, 1, 0, 1};
  for (int i = 0; i < 9; ++i) setRunOption(i, run[i]);
  set(OffMatrixAlgorithm, 1);
  set(OffMatrixSense, 0);
  set(OffMatrixKind, 1);
  set(OffMatrixSummary, 1);
  set(OffMatrixWriteFile, 0);
  set(OffMatrixAnalyze, 1);
}

/* the font description's fields: height, width, escapement, orientation,
   weight (32 bits each), then italic and seven more bytes, then the face */
namespace {
const size_t kFontWeight = 16, kFontItalic = 20, kFontFace = 28, kFontFaceMax = 32;
} // namespace

void IDESettingsRecord::setEditorFont(const EditorFontDesc &font) {
  std::memset(bytes_.data() + OffFont, 0, OffAutoHide - OffFont);
  set(OffFont, -((font.points * 96 + 36) / 72));
  set(OffFont + kFontWeight, font.bold ? 700 : 400);
  bytes_[OffFont + kFontItalic] = font.italic ? 1 : 0;
  size_t n = font.face.size() < kFontFaceMax - 1 ? font.face.size() : kFontFaceMax - 1;
  std::memcpy(bytes_.data() + OffFont + kFontFace, font.face.data(), n);
  set(OffAppearance, 1);
}

bool IDESettingsRecord::editorFont(EditorFontDesc *font) const {
  if (get(OffAppearance) != 1) return false;
  int32_t height = get(OffFont);
  if (height == 0) return false;
  int pixels = height < 0 ? -height : height;
  font->points = (pixels * 72 + 48) / 96;
  font->bold = get(OffFont + kFontWeight) >= 600;
  font->italic = bytes_[OffFont + kFontItalic] != 0;
  const char *face = reinterpret_cast<const char *>(bytes_.data() + OffFont + kFontFace);
  font->face.assign(face, strnlen(face, kFontFaceMax));
  return true;
}

void IDESettingsRecord::setEditorColours(const std::vector<uint32_t> &colours,
                                         const std::vector<unsigned char> &styles) {
  for (size_t k = 0; k < kEditorColours; ++k)
    set(OffColours + 4 * k, static_cast<int32_t>(k < colours.size() ? colours[k] : 0));
  for (size_t k = 0; k < kEditorFontStyles; ++k) bytes_[OffFontStyles + k] = k < styles.size() ? styles[k] : 0;
  set(OffAppearance, 1);
}

bool IDESettingsRecord::editorColours(std::vector<uint32_t> *colours, std::vector<unsigned char> *styles) const {
  if (get(OffAppearance) != 1) return false;
  std::vector<uint32_t> c(kEditorColours);
  bool any = false;
  for (size_t k = 0; k < kEditorColours; ++k) {
    c[k] = static_cast<uint32_t>(get(OffColours + 4 * k)) & 0x00FFFFFFu;
    any = any || c[k] != 0;
  }
  if (!any) return false;
  *colours = c;
  styles->assign(bytes_.begin() + OffFontStyles, bytes_.begin() + OffFontStyles + kEditorFontStyles);
  return true;
}

std::string IDESettingsRecord::strategy() const {
  const char *p = reinterpret_cast<const char *>(bytes_.data() + OffStrategy);
  return std::string(p, strnlen(p, StrategyMax + 1 > kSize - OffStrategy ? kSize - OffStrategy
                                                                           : StrategyMax + 1));
}

void IDESettingsRecord::setStrategy(const std::string &text) {
  size_t n = text.size() < StrategyMax ? text.size() : StrategyMax;
  std::memset(bytes_.data() + OffStrategy, 0, kSize - OffStrategy);
  std::memcpy(bytes_.data() + OffStrategy, text.data(), n);
  bytes_[kSize - 1] = 0;
}

void IDESettingsRecord::saveTo(SettingsStore &store) const { store.setBinary(kValueName, bytes_); }

bool IDESettingsRecord::loadFrom(const SettingsStore &store) {
  std::vector<unsigned char> b;
  if (!store.binary(kValueName, &b) || b.size() != kSize) return false;
  bytes_ = std::move(b);
  return true;
}

} // namespace qen
