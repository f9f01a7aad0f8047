// Page layout of a printed list and the file dialogs' preview text.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "file_preview.h"
#include "list_print.h"

using namespace qen;

namespace {
// The widths 100 and 300 give the first column a quarter of the printable width, which the scaling
// test relies on.
ListPrintJob jobWithRows(int n) {
  ListPrintJob j;
  j.columns = {{"Name", AlignLeft, 100}, {"Value", AlignRight, 300}};
  for (int i = 0; i < n; ++i) j.rows.push_back({"r" + std::to_string(i), std::to_string(i)});
  return j;
}
/* a page on which exactly `perPage` rows fit: height = 2 margins + title
   block + heading row + (perPage + 1) rows of rowHeight + 1 */
double pageHeightFor(int perPage, double rowHeight, double title, double unitsPerMm) {
  // With 10 rows, row height 16, title 40 and 10 units per mm this is 200 + 40 + 16 + 11 * 17 +
  // 0.5 = 443.5. The extra half unit keeps the row count from hanging on rounding.
  return 20 * unitsPerMm + title + rowHeight + (perPage + 1) * (rowHeight + 1) + 0.5;
}
} // namespace

TEST(ListPrint, Pagination) {
  // Exact multiples must not add an empty page (20 rows at 10 give 2), and an empty list still has
  // one page.
  struct Case { int rows, perPage, pages, lastRows; } cases[] = {
      {25, 10, 3, 5}, {20, 10, 2, 10}, {1, 10, 1, 1}, {10, 10, 1, 10}, {11, 10, 2, 1}, {0, 10, 1, 0}};
  for (const Case &c : cases) {
    ListPrintJob j = jobWithRows(c.rows);
    double text = 12, unitsPerMm = 10, title = 40;
    // text + 4 has to agree with the layout's own row height, which the next test checks as 16 for
    // a text height of 12.
    ListPrintLayout L = layoutListPrint(j, 2100, pageHeightFor(c.perPage, text + 4, title, unitsPerMm),
                                        unitsPerMm, text, title);
    EXPECT_EQ(L.rowsPerPage, c.perPage) << c.rows;
    EXPECT_EQ(L.pages, c.pages) << c.rows;
    // Pages count from 1, so this is the first row of the last page. For 25 rows at 10 a page it
    // is 20, which leaves 5 rows.
    int first = L.firstRow(L.pages);
    EXPECT_EQ(std::min(c.rows - first, L.rowsPerPage), c.lastRows) << c.rows;
  }
  EXPECT_EQ(printPageCount(25, 10), 3);
  EXPECT_EQ(printPageCount(0, 10), 1);
}

TEST(ListPrint, ColumnsScaledToThePrintableWidth) {
  ListPrintJob j = jobWithRows(3);
  ListPrintLayout L = layoutListPrint(j, 2100, 2970, 10, 12, 30);
  EXPECT_DOUBLE_EQ(L.left, 100);
  EXPECT_DOUBLE_EQ(L.right, 2000);
  ASSERT_EQ(L.columnRight.size(), 2u);
  // The margins leave 2000 - 100 = 1900 units, and the first column gets 100 / 400 of them: its
  // right edge is at 100 + 475 = 575.
  EXPECT_DOUBLE_EQ(L.columnRight[0], 100 + 1900.0 / 4);
  EXPECT_DOUBLE_EQ(L.columnRight[1], 2000);
  EXPECT_DOUBLE_EQ(L.rowHeight, 16);
  /* a taller title block leaves fewer rows */
  EXPECT_LT(layoutListPrint(j, 2100, 2970, 10, 12, 300).rowsPerPage, L.rowsPerPage);
}

TEST(ListPrint, NothingToPrintAndPageText) {
  ListPrintJob j;
  EXPECT_FALSE(j.prepare());
  j.columns = {{"A", AlignLeft, 10}};
  // Columns without rows are still nothing to print; both are needed.
  EXPECT_FALSE(j.prepare());
  j.rows = {{"x"}};
  EXPECT_TRUE(j.prepare());
  EXPECT_EQ(j.pageLabel(2, 3), "Page 2 of 3");
  // The places are filled in order with the page and the page count, and "%%" becomes one percent
  // sign. The third "%d" has no number left and stays as written.
  j.pageText = "%d%% (%d) %d";
  EXPECT_EQ(j.pageLabel(1, 4), "1% (4) %d");
  EXPECT_EQ(j.documentTitle, "senza nome");
}

TEST(FilePreview, Texts) {
  // mkdtemp writes the final name into its argument, so this must be a writable array.
  char t[] = "/tmp/qen_preview_XXXXXX";
  std::string dir = mkdtemp(t);
  auto write = [&](const std::string &n, const std::string &bytes) {
    // Binary mode keeps line ends and zero bytes as given. The stream is a temporary that closes
    // at the end of the statement, so the file is complete before it is read.
    std::ofstream(dir + "/" + n, std::ios::binary) << bytes;
    return dir + "/" + n;
  };
  std::string big(20000, 'a');
  for (size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
  std::string expectBig;
  // The limit counts bytes of the file, not of the preview: a '\r' added before a '\n' does not
  // use up any of kPreviewBytes.
  for (size_t i = 0; i < kPreviewBytes; ++i) {
    if (big[i] == '\n') expectBig += '\r';
    expectBig += big[i];
  }
  std::string exact(kPreviewBytes, 'b');
  // In a file of exactly kPreviewBytes a zero byte only ends the preview, here after 100
  // characters. The shorter and the longer file with a zero byte are reported as binary instead.
  exact[100] = '\0';
  std::string bigZero = big;
  bigZero[5000] = '\0';
  struct Case { std::string path, text; } cases[] = {
      {write("short.txt", "a\nb\r\nc"), "a\r\nb\r\nc\r\n..."},
      {write("big.txt", big), expectBig + "\r\n..."},
      {write("exact.bin", exact), std::string(100, 'b') + "\r\n..."},
      {write("small.bin", std::string("ab\0cd", 5)), "(file appears to be binary)"},
      {write("bigzero.bin", bigZero), "(file appears to be binary)"},
      {write("empty", ""), "(empty file)"},
      {dir + "/vanished", "Cannot Read File Content"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(filePreviewText(c.path), c.text) << c.path;
  std::string cmd = "rm -rf '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}
