/* The fuzz target's entry run over its corpus and over damaged copies of
 * each corpus file (cut short, a byte changed), so that ordinary test
 * runs catch a crash or a sanitizer report on such input. */
#include "test_paths.h"
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::string> corpus() {
  std::string dir = std::string(VORLA_SOURCE_DIR) + "/slp/mpsread/fuzz/corpus";
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') {
        std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        out.push_back(s.str());
      }
    closedir(d);
  }
  return out;
}

void run(const std::string &t) {
  LLVMFuzzerTestOneInput((const uint8_t *)t.data(), t.size());
}

TEST(MpsReadFuzzSmoke, CorpusAndDamagedCopiesReadWithoutCrash) {
  auto files = corpus();
  ASSERT_GE(files.size(), 3u);
  for (const std::string &t : files) {
    run(t);
    for (size_t cut : {t.size() / 2, t.size() / 3, (size_t)17}) run(t.substr(0, cut));
    for (size_t at = 7; at < t.size(); at += t.size() / 9 + 1) {
      std::string d = t;
      d[at] = "= ()\n\t*x0"[at % 9];
      run(d);
    }
  }
}

}  // namespace
