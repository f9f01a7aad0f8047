// FromNlsString and ToNlsString under the locales a user may have: the
// locale's character set is the system code page, read by the text library
// when it starts; a UTF-8 (or C) locale gives every text as it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nls_strings.h"
#include "trnnls.h"

using namespace qen;

namespace {

/* The text library started under a locale of the test's environment. */
class UnderLocale {
public:
  explicit UnderLocale(const char *locale) {
    const char *old = std::getenv("LC_ALL");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("LC_ALL", locale, 1);
    started_ = TNLSinit() == 0;
  }
  ~UnderLocale() {
    if (started_) TNLSfinish();
    if (had_) setenv("LC_ALL", old_.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  bool started() const { return started_; }

private:
  bool had_ = false, started_ = false;
  std::string old_;
};

} // namespace

TEST(NlsStrings, ConvertBetweenTheLocalesCharacterSetAndUtf8) {
  struct Case { const char *locale, *ide, *system; };
  const Case cases[] = {
      {"de_DE.ISO-8859-1", "mod\xc3\xa8le \xc3\x84rger.vrl", "mod\xe8le \xc4rger.vrl"},
      {"fr_FR.ISO-8859-15", "co\xc3\xbbt \xe2\x82\xac", "co\xfbt \xa4"},
      {"ru_RU.KOI8-R", "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb", "\xc6\xc1\xca\xcc"},
      {"pl_PL.ISO-8859-2", "\xc5\x81\xc3\xb3\xc5\xba", "\xa3\xf3\xbc"},
      {"de_DE.ISO-8859-1", "/plain/ascii.vrl", "/plain/ascii.vrl"},
      {"de_DE.ISO-8859-1", "", ""},
  };
  for (const Case &c : cases) {
    UnderLocale l(c.locale);
    ASSERT_TRUE(l.started()) << c.locale;
    EXPECT_EQ(FromNlsString(c.ide), c.system) << c.locale << " " << c.ide;
    EXPECT_EQ(ToNlsString(c.system), c.ide) << c.locale << " " << c.ide;
  }
}

/* Every byte of Latin-1 is the code point of the same number: the whole
   code page against that rule, both ways. */
TEST(NlsStrings, EveryLatin1ByteIsItsCodePoint) {
  UnderLocale l("de_DE.ISO-8859-1");
  ASSERT_TRUE(l.started());
  for (int b = 1; b < 256; ++b) {
    std::string system(1, static_cast<char>(b));
    std::string ide;
    if (b < 0x80) ide = system;
    else ide = {static_cast<char>(0xC0 | (b >> 6)), static_cast<char>(0x80 | (b & 0x3F))};
    EXPECT_EQ(ToNlsString(system), ide) << b;
    EXPECT_EQ(FromNlsString(ide), system) << b;
  }
}

namespace {
/* Python's codec of a code page as the oracle: the UTF-8 form of each byte
   from 1 to 255 in hex, "-" for a byte the code page leaves undefined. */
std::vector<std::string> pythonByteTable(const std::string &codec) {
  std::string cmd = "python3 -c 'import sys\nfor b in range(1, 256):\n try: print(bytes([b]).decode(\"" +
                    codec + "\").encode().hex())\n except UnicodeDecodeError: print(\"-\")'";
  std::vector<std::string> table;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return table;
  char line[32];
  while (std::fgets(line, sizeof line, p)) {
    std::string hex = line;
    while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) hex.pop_back();
    if (hex == "-") {
      table.push_back(hex);
      continue;
    }
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    table.push_back(bytes);
  }
  pclose(p);
  return table;
}
} // namespace

/* Every byte of single-byte code pages against Python's codecs, both ways. */
TEST(NlsStrings, SingleByteCodePagesAgreeWithPythonsCodecs) {
  struct Case { const char *locale, *codec; };
  const Case cases[] = {{"pl_PL.ISO-8859-2", "iso8859_2"}, {"fr_FR.ISO-8859-15", "iso8859_15"},
                        {"ru_RU.KOI8-R", "koi8_r"},       {"uk_UA.KOI8-U", "koi8_u"},
                        {"ru_RU.CP1251", "cp1251"},       {"de_DE.CP1252", "cp1252"}};
  for (const Case &c : cases) {
    std::vector<std::string> oracle = pythonByteTable(c.codec);
    ASSERT_EQ(oracle.size(), 255u) << c.codec << ": python3 gave no table";
    UnderLocale l(c.locale);
    ASSERT_TRUE(l.started()) << c.locale;
    for (int b = 1; b < 256; ++b) {
      const std::string &ide = oracle[static_cast<size_t>(b - 1)];
      if (ide == "-") continue;
      std::string system(1, static_cast<char>(b));
      EXPECT_EQ(ToNlsString(system), ide) << c.locale << " byte " << b;
      EXPECT_EQ(FromNlsString(ide), system) << c.locale << " byte " << b;
    }
  }
}

/* UTF-8 locales, and the C locale (whose system code page is UTF-8 here),
   hand every text on as it is, bytes that are no UTF-8 too. */
TEST(NlsStrings, Utf8LocalesGiveTheTextAsItIs) {
  const char *texts[] = {"mod\xc3\xa8le.vrl", "mod\xe8le.vrl", "\xff\xfe", "plain"};
  for (const char *locale : {"C.UTF-8", "de_DE.UTF-8", "C", "POSIX"}) {
    UnderLocale l(locale);
    ASSERT_TRUE(l.started()) << locale;
    for (const char *t : texts) {
      EXPECT_EQ(FromNlsString(t), t) << locale;
      EXPECT_EQ(ToNlsString(t), t) << locale;
    }
  }
}

/* Before the text library starts (and after it ends) nothing is converted. */
TEST(NlsStrings, WithoutTheTextLibraryTextsStayAsTheyAre) {
  EXPECT_EQ(FromNlsString("mod\xc3\xa8le"), "mod\xc3\xa8le");
  EXPECT_EQ(ToNlsString("mod\xe8le"), "mod\xe8le");
}

TEST(NlsStrings, EnvironmentValuesInTheIdesForm) {
  UnderLocale l("de_DE.ISO-8859-1");
  ASSERT_TRUE(l.started());
  setenv("QEN_NLS_TEST_VALUE", "/home/j\xfcrgen", 1);
  EXPECT_EQ(environmentText("QEN_NLS_TEST_VALUE"), "/home/j\xc3\xbcrgen");
  unsetenv("QEN_NLS_TEST_VALUE");
  EXPECT_EQ(environmentText("QEN_NLS_TEST_VALUE"), "");
}

/* An error's text comes in the locale's language and character set: in
   German ISO-8859-1 (the locale made with localedef in a folder of the
   test's own) "no space left" holds an umlaut, in the IDE's form UTF-8. */
TEST(NlsStrings, SystemErrorTextsInTheIdesForm) {
  char dir[] = "/tmp/qen_nls_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string where = dir, name = "de_DE.ISO-8859-1";
  std::string cmd = "localedef -i de_DE -f ISO-8859-1 '" + where + "/" + name + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char sink[256];
  while (std::fgets(sink, sizeof sink, p)) {
  }
  pclose(p);
  setenv("LOCPATH", where.c_str(), 1);
  const char *set = std::setlocale(LC_ALL, name.c_str());
  ASSERT_NE(set, nullptr) << "localedef (package locales) made no locale in " << where;
  std::string raw = std::strerror(ENOSPC);
  std::string ide;
  {
    UnderLocale l(name.c_str());
    ASSERT_TRUE(l.started());
    ide = systemErrorText(ENOSPC);
  }
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
  EXPECT_EQ(std::system(("rm -rf '" + where + "'").c_str()), 0);
  std::string latin1ToUtf8;
  for (unsigned char c : raw) {
    if (c < 0x80) latin1ToUtf8 += static_cast<char>(c);
    else latin1ToUtf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  }
  EXPECT_NE(raw.find('\xe4'), std::string::npos) << "the German text (package libc-l10n): " << raw;
  EXPECT_EQ(ide, latin1ToUtf8) << raw;
}
