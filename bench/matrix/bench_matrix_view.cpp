/* Benchmark of the IDE's matrix view: a problem of 10^6 nonzeros (20,000
 * rows, 50,000 columns, 20 coefficients a column at random rows, signs
 * mixed) is loaded into the optimizer library and drawn by the matrix
 * view's drawing code into an image buffer of a window's size, as a user
 * sees it after a run: the whole matrix, a zoom to a quarter, the wheel
 * out again, the 300 x 300 density grid of the small picture, and the
 * coefficient table under the mouse. Prints each time, the total against
 * the 2 s budget, and the ratio to a bare pass over the same nonzeros in
 * memory (the floor of any drawing). Sizes can be given: rows, columns,
 * nonzeros per column, picture width, height. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "matrix_view.h"
#include "sketch.h"
#include "trns.h"

using namespace qen;

namespace {
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

int main(int argc, char **argv) {
  int nrows = argc > 1 ? std::atoi(argv[1]) : 20000;
  int ncols = argc > 2 ? std::atoi(argv[2]) : 50000;
  int per = argc > 3 ? std::atoi(argv[3]) : 20;
  int W = argc > 4 ? std::atoi(argv[4]) : 1200, H = argc > 5 ? std::atoi(argv[5]) : 600;
  if (TRNSinit(nullptr) != 0) return 1;
  std::mt19937 rng(7);
  std::vector<int> start{0}, index;
  std::vector<double> value;
  for (int j = 0; j < ncols; ++j) {
    for (int k = 0; k < per; ++k) {
      index.push_back((int)(rng() % (unsigned)nrows));
      value.push_back((rng() % 3 == 0 ? -1.0 : 1.0) * (1 + rng() % 100));
    }
    std::sort(index.end() - per, index.end());
    index.erase(std::unique(index.end() - per, index.end()), index.end());
    value.resize(index.size());
    start.push_back((int)index.size());
  }
  std::vector<char> type((size_t)nrows, 'L');
  std::vector<double> rhs((size_t)nrows, 1e6), obj((size_t)ncols, 1), lb((size_t)ncols, 0), ub((size_t)ncols, 10);
  TRNSprob p;
  TRNScreateprob(&p);
  double t0 = now();
  if (TRNSloadlp(p, "big", ncols, nrows, type.data(), rhs.data(), nullptr, obj.data(), start.data(), nullptr,
                 index.data(), value.data(), lb.data(), ub.data()) != 0)
    return 1;
  double tLoad = now() - t0;
  std::printf("matrix: %d rows, %d columns, %zu nonzeros (loaded in %.3f s)\n", nrows, ncols, index.size(), tLoad);

  /* the floor: one pass over the nonzeros in memory into pixel counts */
  t0 = now();
  std::vector<uint32_t> counts((size_t)W * H);
  for (int j = 0; j < ncols; ++j) {
    int x = (int)((long)j * W / ncols);
    for (int k = start[(size_t)j]; k < start[(size_t)j + 1]; ++k)
      ++counts[(size_t)((long)index[(size_t)k] * H / nrows) * W + (size_t)x];
  }
  double tFloor = now() - t0;
  volatile uint32_t sink = counts[0];
  (void)sink;

  MatrixPicture pic;
  std::vector<uint8_t> rgb;
  PixelRect R{0, 0, W, H};
  t0 = now();
  pic.setProblem(p, 0);
  bool ok = pic.render(W, H, &rgb);
  double tWhole = now() - t0;
  t0 = now();
  pic.zoomToPixels(PixelRect{W / 4, H / 4, W * 3 / 4, H * 3 / 4}, R);
  ok = pic.render(W, H, &rgb) && ok;
  double tZoom = now() - t0;
  t0 = now();
  pic.wheel(-120, R);
  ok = pic.render(W, H, &rgb) && ok;
  double tWheel = now() - t0;
  t0 = now();
  DensityGrid grid;
  buildDensityGrid(p, ncols, nrows, pic.rowPlacement(), &grid);
  double tGrid = now() - t0;
  t0 = now();
  MatrixTable table;
  table.originRow = nrows / 2;
  table.originCol = ncols / 2;
  fetchMatrixTable(p, pic.rowPlacement(), &table);
  double tTable = now() - t0;
  long white = 0;
  for (size_t i = 0; i < rgb.size(); i += 3) white += rgb[i] == 255 && rgb[i + 1] == 255 && rgb[i + 2] == 255;
  double total = tWhole + tZoom + tWheel + tGrid + tTable;
  std::printf("picture %dx%d, whole matrix:   %.3f s\n", W, H, tWhole);
  std::printf("zoom to a quarter:             %.3f s\n", tZoom);
  std::printf("wheel out:                     %.3f s\n", tWheel);
  std::printf("density grid 300 x 300:        %.3f s\n", tGrid);
  std::printf("coefficient table 100 x 100:   %.3f s\n", tTable);
  std::printf("total %.3f s (budget 2 s: %s); bare pass over the nonzeros %.3f s, ratio whole/bare %.1f\n", total,
              total < 2 ? "met" : "MISSED", tFloor, tWhole / std::max(tFloor, 1e-9));
  std::printf("rendered: %s, white pixels after the wheel %ld of %d\n", ok ? "yes" : "NO", white, W * H);
  TRNSdestroyprob(p);
  TRNSfree();
  return ok && total < 2 ? 0 : 1;
}
