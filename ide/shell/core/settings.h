/*
** The IDE's per-user settings: a small store of named values standing in
** for the registry key of the application, the archive encoding of the
** serialised values, and the 4496-byte settings record.
**
** The application's key "Software\Vantor Tarnel\32bit" is one file under
** the user's configuration directory ($XDG_CONFIG_HOME, else ~/.config):
** "<config>/Vantor Tarnel/32bit". The file holds the values of the key and
** of all its sub-keys together, a sub-key's value under its path below the
** key ("EDITOR\TABSIZE" for the value "TABSIZE" of "...\32bit\EDITOR"), so
** a sub-key never needs a folder where the key's own file is. Binary values
** are kept byte for byte. The file is written whole through the platform's
** safe replace (mode 0600): a crash leaves the old or the new key, never a
** mix. A missing, short or damaged file reads as an empty key: the callers
** keep their defaults. A file that exists but cannot be read is never
** replaced, so what it holds is not lost by a save.
**
** An earlier layout kept a sub-key as a file in a folder named after the
** key ("Vantor Tarnel/32bit/EDITOR"), and that folder then stood where the
** key's file belongs. Such a folder is read as the key (its files are the
** sub-keys), and the first save moves it aside (to "32bit.old-layout") and
** writes the key's file in its place.
*/
#ifndef QEN_CORE_SETTINGS_H
#define QEN_CORE_SETTINGS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qen {

enum ValueType { ValueString = 1, ValueBinary = 3, ValueDword = 4 };

struct SettingsValue {
  int type = ValueBinary;
  std::vector<unsigned char> data;
};

enum class LoadStatus { Ok, Missing, Unreadable, Corrupt };

class SettingsStore {
public:
  static const char *const kAppKey; /* "Software\Vantor Tarnel\32bit" */
  /* $XDG_CONFIG_HOME when set and absolute, else $HOME/.config */
  static std::string configHome();
  /* the file that holds a key: "Software\" dropped, its first two elements
     (maker and application) as "<configHome()>/<maker>/<application>" */
  static std::string keyFile(const std::string &key);
  /* the path of a key below the key of its file ("" for that key itself) */
  static std::string subKeyOf(const std::string &key);
  /* the store of a key: its file, its names taken below its sub-key path */
  static SettingsStore forKey(const std::string &key);

  explicit SettingsStore(std::string file, std::string subKey = std::string())
      : file_(std::move(file)), prefix_(subKey.empty() ? subKey : subKey + "\\") {}
  const std::string &file() const { return file_; }
  /* reads the file (or the folder of the earlier layout); anything but Ok
     leaves the store empty */
  LoadStatus load();
  int loadError() const { return loadError_; } /* errno of an Unreadable load */
  /* writes the whole file (every sub-key's values with it) through the safe
     replace with mode 0600 (directories 0700): 0 or an errno. A file the last
     load could not read is left as it is (its errno). */
  int save() const;

  bool has(const std::string &name) const { return values_.count(prefix_ + name) != 0; }
  const SettingsValue *get(const std::string &name) const;
  void setBinary(const std::string &name, const std::vector<unsigned char> &bytes);
  void setString(const std::string &name, const std::string &text);
  void setDword(const std::string &name, uint32_t v);
  bool binary(const std::string &name, std::vector<unsigned char> *out) const;
  bool string(const std::string &name, std::string *out) const;
  bool dword(const std::string &name, uint32_t *out) const;
  void remove(const std::string &name) { values_.erase(prefix_ + name); }
  /* every value of the file, sub-keys' values by their paths */
  const std::map<std::string, SettingsValue> &values() const { return values_; }

  std::vector<unsigned char> encode() const;
  static bool decode(const std::vector<unsigned char> &bytes,
                     std::map<std::string, SettingsValue> *out);

private:
  LoadStatus loadFolderLayout();
  std::string file_, prefix_;
  std::map<std::string, SettingsValue> values_;
  int loadError_ = 0;
  bool unreadable_ = false; /* the last load found a file it could not read */
};

/* The archive encoding of serialised values (little-endian). */
class ArchiveWriter {
public:
  void int32(int32_t v);
  void count(uint32_t n);
  void word(uint16_t v);  /* a 2-byte field (object tags, schema numbers) */
  void chars(const std::string &s);  /* the bytes alone (a class name after its length) */
  void string(const std::string &s);
  void stringArray(const std::vector<std::string> &a);
  const std::vector<unsigned char> &bytes() const { return out_; }

private:
  void raw(uint32_t v, int n);
  std::vector<unsigned char> out_;
};

class ArchiveReader {
public:
  ArchiveReader(const unsigned char *p, size_t n) : p_(p), n_(n) {}
  explicit ArchiveReader(const std::vector<unsigned char> &v) : p_(v.data()), n_(v.size()) {}
  explicit ArchiveReader(std::vector<unsigned char> &&) = delete; /* reads in place */
  /* each returns false (and sets failed) when the bytes run out or are malformed */
  bool int32(int32_t *v);
  bool count(uint32_t *n);
  bool word(uint16_t *v);
  bool chars(size_t n, std::string *s);
  bool string(std::string *s);
  bool stringArray(std::vector<std::string> *a);
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == n_; }

private:
  bool raw(uint32_t *v, int n);
  const unsigned char *p_;
  size_t n_, pos_ = 0;
  bool failed_ = false;
};

/* Stores and loads one serialised value: Save writes whatever size it serialised,
   and Load reads it back whatever its size (no value written is refused). */
bool saveSerialized(SettingsStore &store, const std::string &name,
                    const std::vector<unsigned char> &archive);
bool loadSerialized(const SettingsStore &store, const std::string &name,
                    std::vector<unsigned char> *archive);

/* The editor font the settings record keeps (the 60-byte font description
   at offset 156: height in pixels at 96 dots per inch, negative for a
   character height; weight 400 or 700; italic; the face name, at most 31
   bytes). */
struct EditorFontDesc {
  std::string face;
  int points = 10;
  bool bold = false, italic = false;
};

/* The settings record, value "PellarSettings": a 4496-byte image. */
class IDESettingsRecord {
public:
  static const size_t kSize = 4496;
  static const char *const kValueName;
  /* offsets of the named fields */
  enum : size_t {
    OffColours = 4, OffFontStyles = 128, OffSplitMip = 140, OffSplitObjective = 144,
    OffSplitMatrix = 148, OffAppearance = 152, OffFont = 156, OffAutoHide = 216,
    OffReserved6 = 224, OffRunOptions = 256, OffDrawBB = 292, OffEnableHighlight = 296,
    OffManualTree = 300, OffMatrixAlgorithm = 304, OffMatrixSense = 308, OffMatrixKind = 312,
    OffMatrixSummary = 316, OffMatrixWriteFile = 320, OffMatrixAnalyze = 324,
    OffStrategy = 400, StrategyMax = 4095
  };
  static const char *const kRunOptionNames[12];

  IDESettingsRecord() : bytes_(kSize, 0) {}
  void setDefaults();
  int32_t get(size_t off) const;
  void set(size_t off, int32_t v);
  /* run option i of kRunOptionNames */
  int32_t runOption(int i) const { return get(OffRunOptions + 4 * i); }
  void setRunOption(int i, int32_t v) { set(OffRunOptions + 4 * i, v); }
  /* the editor font: stored with the appearance flag set; read only while
     the flag is set (false: the editor keeps its built-in font) */
  void setEditorFont(const EditorFontDesc &font);
  bool editorFont(EditorFontDesc *font) const;
  /* the editor's colours (31 values 0x00BBGGRR at offset 4) and font
     styles (12 bytes at offset 128), as the editor view reads and sets
     them; stored with the appearance flag set (missing entries 0). Read
     only while the flag is set and some colour is not 0: a record that
     kept a font alone leaves the editor its built-in colours. */
  static const size_t kEditorColours = 31, kEditorFontStyles = 12;
  void setEditorColours(const std::vector<uint32_t> &colours, const std::vector<unsigned char> &styles);
  bool editorColours(std::vector<uint32_t> *colours, std::vector<unsigned char> *styles) const;
  std::string strategy() const;
  void setStrategy(const std::string &text); /* cut to 4095 characters */
  const std::vector<unsigned char> &bytes() const { return bytes_; }
  std::vector<unsigned char> &bytes() { return bytes_; }

  /* SaveSettings / LoadSettings against a store: load copies only an image of exactly
     4496 bytes and answers whether it did */
  void saveTo(SettingsStore &store) const;
  bool loadFrom(const SettingsStore &store);

private:
  std::vector<unsigned char> bytes_;
};

} // namespace qen

#endif
