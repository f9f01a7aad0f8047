/* The memory of restores: restoring the fuzz corpus's save files over and
 * over in one process keeps its memory flat (every restore, with the
 * problem and its optimizer problem destroyed after it, gives back all it
 * took), and a small save file whose dimension records ask for huge
 * growth steps is restored into arrays the size of what it holds, not
 * gigabytes. */
#include "test_paths.h"
#include "slp_test_util.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
/* the address checker's count of the bytes the heap has handed out */
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
/* The address checker keeps freed blocks aside (256 MB by default) before
 * handing them out again, so the resident size climbs until that store
 * is full whatever the program does. A small store fills in the warm-up
 * rounds; the rest of the options are the build's defaults. */
extern "C" __attribute__((visibility("default"), used)) const char *__asan_default_options(void) {
  return "intercept_tls_get_addr=0:quarantine_size_mb=8";
}
#endif

namespace {

/* The resident size of this process in bytes. */
long resident_bytes() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

/* Bytes the heap has handed out and not had back (0 where unknown). */
long heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return (long)__sanitizer_get_current_allocated_bytes();
#else
  return 0;
#endif
}

std::string read_file(const std::string &f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string &f, const std::string &data) {
  std::ofstream(f, std::ios::binary | std::ios::trunc) << data;
}

const std::string corpus_dir() {
  return std::string(VORLA_SOURCE_DIR) + "/slp/fuzz/corpus/fuzz_tslp_restore";
}

/* The corpus's save files copied to <temp>_<k>.svx: the base names. */
std::vector<std::string> corpus_copies() {
  std::vector<std::string> names;
  if (DIR *d = opendir(corpus_dir().c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> bases;
  for (size_t k = 0; k < names.size(); ++k) {
    std::string base = slp_temp_path(("restore_" + std::to_string(k)).c_str());
    write_file(base + ".svx", read_file(corpus_dir() + "/" + names[k]));
    bases.push_back(base);
  }
  return bases;
}

/* The fuzz target's small LP: 4 columns, 3 rows. */
TRNSprob small_lp() {
  TRNSprob o = nullptr;
  if (TRNScreateprob(&o)) return nullptr;
  TRNSsetintcontrol(o, TRNS_OUTPUTLOG, 0);
  int start[] = {0, 2, 4, 6, 8}, rows[] = {0, 1, 0, 2, 1, 2, 0, 1};
  double vals[] = {1, 2, 1, 1, 3, 1, 1, 1}, rhs[] = {4, 5, 6};
  TRNSloadlp(o, "fz", 4, 3, "LGE", rhs, nullptr, nullptr, start, nullptr, rows, vals, nullptr,
             nullptr);
  return o;
}

/* A new problem on a new small LP, quiet, restoring the SLP data alone. */
TSLPprob quiet_problem(TRNSprob *o) {
  *o = small_lp();
  TSLPprob p = nullptr;
  if (!*o || TSLPcreateprob(&p, o)) return nullptr;
  TSLPsetintcontrol(p, TSLP_LOG, -10);
  TSLPsetintcontrol(p, TSLP_CONTROL, 0x40 | 0x20);
  return p;
}

/* One restore as a host does it: a new problem on a new LP, the file
 * restored into it, both destroyed. */
void restore_once(const std::string &base) {
  TRNSprob o = nullptr;
  TSLPprob p = quiet_problem(&o);
  ASSERT_NE(p, nullptr);
  TSLPrestore(p, base.c_str());
  EXPECT_EQ(TSLPdestroyprob(p), 0);
  EXPECT_EQ(TRNSdestroyprob(o), 0);
}

/* Bytes held by the problem's managed arrays. */
double array_bytes(TSLPprob p) {
  double bytes = 0;
  for (unsigned i = 0; i < p->dims[D_MEMLIST].used; ++i) {
    const slp_array_entry &e = p->memlist[i];
    if (e.data && *e.data && e.dim) bytes += (double)e.dim->capacity * e.itemsize;
  }
  return bytes;
}

/* Offset of the first block (section, id) of a save file, or npos. */
size_t find_block(const std::string &f, uint32_t section, uint32_t id) {
  size_t at = 0;
  while (at + 16 <= f.size()) {
    uint32_t h[4];
    memcpy(h, f.data() + at, 16);
    if (h[2] == section && h[3] == id && (h[0] || h[1] || section)) return at;
    if (!h[0] && !h[1] && !h[2] && !h[3]) break;
    at += 16 + (size_t)h[0] * h[1];
  }
  return std::string::npos;
}

}  // namespace

class SlpRestoreMemory : public SlpTest {};

TEST_F(SlpRestoreMemory, FiveThousandRestoresOfTheCorpusKeepMemoryFlat) {
  std::vector<std::string> bases = corpus_copies();
  ASSERT_GE(bases.size(), 4u) << "the fuzz corpus of save files is missing: " << corpus_dir();
  const int total = 5000;
  const int warmup = 500; /* the allocators' caches and the checker's store fill */
  int done = 0;
  long rss0 = 0, heap0 = 0;
  while (done < total && !HasFatalFailure()) {
    for (const std::string &b : bases) {
      restore_once(b);
      if (++done == warmup) {
        rss0 = resident_bytes();
        heap0 = heap_in_use();
      }
      if (done == total || HasFatalFailure()) break;
    }
  }
  long rss = resident_bytes(), heap = heap_in_use();
  for (const std::string &b : bases) remove((b + ".svx").c_str());
  double rss_growth = (rss - rss0) / 1048576.0, heap_growth = (heap - heap0) / 1048576.0;
  printf("%d restores: resident %.1f MB after %d, %.1f MB at the end (growth %.2f MB); "
         "heap in use grew by %.2f MB\n",
         done, rss0 / 1048576.0, warmup, rss / 1048576.0, rss_growth, heap_growth);
  EXPECT_LT(rss_growth, 4.0) << "resident memory grows with the restores";
  EXPECT_LT(heap_growth, 1.0) << "the heap keeps what restores allocated";
}

/* A save file that asks for huge growth: each dimension record in turn
 * with a step of 2^24 items (the largest a file may give), a memory factor
 * of 10^7, every dimension record naming a memory control of 2^24 items.
 * These are reserves for the problem's later growth: the restore sizes
 * the arrays by what the file holds and what it rebuilds itself (the
 * internal functions' list and their names took 1.7 GB by them). */
TEST_F(SlpRestoreMemory, HugeGrowthAskedByTheFileDoesNotSizeTheRestoredArrays) {
  const std::string original = read_file(corpus_dir() + "/populated.svx");
  ASSERT_FALSE(original.empty());
  const std::string base = slp_temp_path("restore_growth");
  std::vector<std::pair<std::string, std::string>> cases;
  const uint32_t huge = 1u << 24;
  for (uint32_t id = 0; id < 48; ++id) {
    std::string f = original;
    size_t at = find_block(f, 2, id);
    ASSERT_NE(at, std::string::npos) << "dimension record " << id;
    memcpy(&f[at + 16 + 8], &huge, 4); /* used, capacity, step, ... */
    cases.push_back({"step of dimension record " + std::to_string(id), f});
  }
  {
    /* the file holds no internal functions (as every save file): the
     * restore adds them and their names to the string store */
    std::string f = original;
    size_t at = find_block(f, 4, 2);
    ASSERT_NE(at, std::string::npos);
    double factor = 1e7;
    memcpy(&f[at + 16 + 8 * (TSLP_MEMORYFACTOR - SLP_DC0)], &factor, 8);
    cases.push_back({"memory factor", f});
  }
  {
    std::string f = original;
    size_t at = find_block(f, 4, 3);
    ASSERT_NE(at, std::string::npos);
    for (int k = 115; k < SLP_NIC; ++k) memcpy(&f[at + 16 + 4 * k], &huge, 4);
    for (uint32_t id = 0; id < 48; ++id) {
      size_t d = find_block(f, 2, id);
      uint32_t control = 12805;
      memcpy(&f[d + 16 + 16], &control, 4); /* ..., need, memcontrol */
    }
    cases.push_back({"memory controls", f});
  }
  for (const auto &c : cases) {
    write_file(base + ".svx", c.second);
    TRNSprob o = nullptr;
    TSLPprob p = quiet_problem(&o);
    ASSERT_NE(p, nullptr);
    long heap_before = heap_in_use();
    EXPECT_EQ(TSLPrestore(p, base.c_str()), 0) << c.first;
    double mb = array_bytes(p) / 1048576;
    EXPECT_LT(mb, 16.0) << c.first << ": the restore made " << mb << " MB of arrays";
    EXPECT_LT(heap_in_use() - heap_before, 64L * 1048576) << c.first;
    TSLPdestroyprob(p);
    TRNSdestroyprob(o);
  }
  remove((base + ".svx").c_str());
}
