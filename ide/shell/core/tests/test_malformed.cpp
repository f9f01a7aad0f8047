// Malformed input on purpose: random bytes through the lexer, the archive
// reader, the settings file decoder and the signature texts never read out
// of bounds and give sound results.
#include <gtest/gtest.h>

#include <random>

#include "catalogue.h"
#include "lexer.h"
#include "settings.h"

using namespace qen;

// An empty alphabet stands for all 256 byte values; otherwise each character is drawn from the
// alphabet, where a repeated character comes up more often.
static std::string randomBytes(std::mt19937 &rng, size_t n, const std::string &alphabet) {
  std::string s;
  for (size_t i = 0; i < n; ++i)
    s += alphabet.empty() ? static_cast<char>(rng() & 0xFF) : alphabet[rng() % alphabet.size()];
  return s;
}

TEST(Malformed, LexerOnRandomText) {
  // The fixed seed gives the same inputs on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  Lexer vorla(vorlaLanguage("getsol\n")), special(special1Language("MAXTIME\n"));
  // Made of quotes, comment marks, digits and the letters of block words, so that short random
  // texts often form real or half-finished tokens.
  const std::string vorlaChars = "ab e-ndif(!)\"'\\.0123456789+-*/:=<>\n\t !";
  for (int round = 0; round < 2000; ++round) {
    std::string t = randomBytes(rng, rng() % 80, round % 2 ? "" : vorlaChars);
    for (const Lexer *lx : {&vorla, &special}) {
      // Both start states are tried, because a line may begin inside a comment left open above it.
      for (int state : {LexNormal, LexInComment}) {
        std::vector<unsigned char> out;
        int end = lx->classify(t, state, out);
        ASSERT_EQ(out.size(), t.size());
        for (unsigned char c : out) ASSERT_LT(c, TokClassCount);
        ASSERT_TRUE(end == LexNormal || end == LexInComment);
        // splitting at a line end and carrying the state gives the same classes
        size_t nl = t.find('\n');
        if (nl != std::string::npos) {
          std::vector<unsigned char> a, b;
          // The first part keeps its line end, and the second starts from mid, not from state. For
          // "(!\nx" the x is a comment character only because mid carries the open comment over.
          int mid = lx->classify(std::string_view(t).substr(0, nl + 1), state, a);
          int end2 = lx->classify(std::string_view(t).substr(nl + 1), mid, b);
          a.insert(a.end(), b.begin(), b.end());
          ASSERT_EQ(a, out) << t;
          ASSERT_EQ(end2, end);
        }
      }
    }
  }
}

TEST(Malformed, ArchiveAndSettingsOnRandomBytes) {
  std::mt19937 rng(777);
  for (int round = 0; round < 3000; ++round) {
    std::string b = randomBytes(rng, rng() % 40, "");
    std::vector<unsigned char> v(b.begin(), b.end());
    ArchiveReader r(v);
    std::vector<std::string> a;
    if (r.stringArray(&a)) {
      size_t chars = 0;
      for (auto &x : a) chars += x.size();
      // A string takes at least one length byte besides its characters, so characters plus strings
      // cannot outgrow the input. The bytes 02 00 01 61 00 give "a" and "": 1 + 2 = 3, well within
      // twice 5.
      EXPECT_LE(chars + a.size(), v.size() * 2);  // nothing read beyond the bytes
    } else {
      EXPECT_TRUE(r.failed());
    }
    std::vector<unsigned char> file(v);
    // Random bytes would hardly ever begin with these eight, so odd rounds put them in front and
    // leave the random part behind them.
    if (round % 2) file.insert(file.begin(), {'Q', 'E', 'N', 'K', 'E', 'Y', '1', '\n'});
    std::map<std::string, SettingsValue> values;
    if (SettingsStore::decode(file, &values)) {
      for (auto &kv : values) EXPECT_LE(kv.second.data.size(), file.size());
    } else {
      // A refused file must not leave entries that were decoded before the error.
      EXPECT_TRUE(values.empty());
    }
  }
}

TEST(Malformed, SignaturesOnRandomCodes) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3000; ++round) {
    std::string sig = randomBytes(rng, rng() % 12, "irsbvcIaelELA.!|x:q");
    std::string P, R;
    // Four rounds in five use a code from 0 to 7; each fifth sets all twelve low bits, so
    // combinations outside the normal types are covered too.
    buildSignatureText(sig, static_cast<int>(rng() % 8) | (round % 5 ? 0 : 0xFFF), &P, &R);
    // No parameter text at all is allowed, but a text that is there must have both brackets, even
    // when the codes break off in the middle.
    if (!P.empty()) {
      EXPECT_EQ(P.front(), '(');
      EXPECT_EQ(P.back(), ')');
    }
  }
}
