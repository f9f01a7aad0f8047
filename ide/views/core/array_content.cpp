/*
** An array's table content: rows from the walk of the existing entries,
** cells formatted as the value texts format them.
*/
#include "array_content.h"

#include <algorithm>
#include <cmath>

#include "trnm_rt.h"
#include "vlarray.h"
#include "vlintrospect.h"

namespace qen {

namespace {
// Noise within the tolerance becomes an exact 0, so hiding, display and sorting agree on what
// counts as zero: with a tolerance of 1e-9, -3e-12 gives 0 while 1e-6 stays as it is.
double zeroRule(const ValueTextContext &ctx, double v) {
  return std::fabs(v) <= ctx.zeroTolerance ? 0.0 : v;
}
const int kMaxDim = 64;
} // namespace

const char *const kConstraintColumns[3] = {"Activity", "Slack", "Dual"};

// Just the positions of the rows are copied here. Values are read through the array pointer
// whenever a cell is asked for, so the array must outlive this object. An early return leaves a
// table with columns but no rows.
ArrayListContent::ArrayListContent(const ValueTextContext &ctx, const std::string &name,
                                   void *array, std::vector<std::string> setNames, bool hideZero)
    : ctx_(ctx), name_(name), array_(array), setNames_(std::move(setNames)) {
  ctx_.listing = nullptr;
  if (!array_) return;
  dim_ = TRNMgetarrdim(array_);
  if (dim_ < 0 || dim_ > kMaxDim) dim_ = 0;
  // The low 12 bits of a type hold the element type; 5 is a decision variable and 6 a constraint.
  int n = TRNMgetarrsize(array_), elem = TRNMgetarrtype(array_) & 0xFFF;
  if (elem == 6) valueColumns_ = 3;
  if (dim_ == 0) return;
  sets_.assign(static_cast<size_t>(dim_), nullptr);
  TRNMgetarrsets(array_, sets_.data());
  if (n <= 0) return;
  bool hide = hideZero && elem == 5;
  std::vector<int> pos(static_cast<size_t>(dim_));
  if (TRNMgetfirstarrtruentry(array_, pos.data()) != 0) return;
  // The walk overwrites pos at each step, so a row takes its own copy. The size n bounds the walk
  // and a failed step ends it early. Left-out entries are counted too: hiding the second of three
  // leaves rows with entry 0 and 2.
  for (int e = 0; e < n; ++e) {
    bool keep = true;
    if (hide) {
      vlcell v;
      v.r = 0;
      // An entry is dropped only after its value was read; when the read fails, the row stays.
      if (TRNMgetarrval(array_, pos.data(), &v) == 0 &&
          (!v.p || zeroRule(ctx_, TRNMgetvsol(ctx_.model, v.p)) == 0))
        keep = false;
    }
    if (keep) rows_.push_back(Row{e, pos});
    if (TRNMgetnextarrtruentry(array_, pos.data()) != 0) break;
  }
}

bool ArrayListContent::columnInfo(int column, std::string *header, int *code) const {
  if (column < 0 || column >= columnCount()) return false;
  // Value columns follow the index columns: a constraint array with two indexes has these in
  // columns 0 and 1, and Activity, Slack and Dual in 2 to 4.
  if (column >= dim_) {
    *header = valueColumns_ == 3 ? kConstraintColumns[column - dim_] : name_;
    *code = ColumnValue;
    return true;
  }
  size_t c = static_cast<size_t>(column);
  *header = c < setNames_.size() && !setNames_[c].empty() ? setNames_[c] : "???";
  static const int codes[] = {ColumnOther, ColumnInteger, ColumnReal, ColumnString,
                              ColumnBoolean, ColumnVariable, ColumnConstraint};
  int e = TRNMgetsettype(sets_[c]) & 0xFFF;
  *code = e >= 1 && e <= 6 ? codes[e] : ColumnOther;
  return true;
}

// The type is returned with its upper bits, so a caller has to mask it with 0xFFF before comparing
// element types.
int ArrayListContent::columnType(int column) const {
  if (column < 0 || column >= columnCount() || !array_) return 0;
  if (column >= dim_) return TRNMgetarrtype(array_);
  return TRNMgetsettype(sets_[static_cast<size_t>(column)]);
}

/* the value (or index element) of a cell and its element type */
bool ArrayListContent::cell(int row, int column, vlcell *v, int *elem) const {
  v->r = 0;
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return false;
  const Row &r = rows_[static_cast<size_t>(row)];
  if (column >= dim_) {
    *elem = TRNMgetarrtype(array_) & 0xFFF;
    // The three value columns of a constraint read the same cell here; solutionFigure() tells them
    // apart by column afterwards.
    return TRNMgetarrval(array_, const_cast<int *>(r.positions.data()), v) == 0;
  }
  void *set = sets_[static_cast<size_t>(column)];
  *elem = TRNMgetsettype(set) & 0xFFF;
  return TRNMgetelsetval(set, r.positions[static_cast<size_t>(column)], v) != nullptr;
}

std::string ArrayListContent::cellText(int row, int column) const {
  vlcell v;
  int elem = 0;
  if (!cell(row, column, &v, &elem)) return std::string();
  // A variable or constraint shows its figure from the solution. One that does not exist gives an
  // empty text here but sorts as 0 in cellValue().
  if (column >= dim_ && (elem == 5 || elem == 6)) {
    if (!v.p) return std::string();
    char buf[64];
    snprintf(buf, sizeof buf, "%g", solutionFigure(v.p, elem, column));
    return buf;
  }
  return valueText(ctx_, std::string(), v, elem, TextInline);
}

double ArrayListContent::solutionFigure(void *p, int elem, int column) const {
  if (elem == 5) return zeroRule(ctx_, TRNMgetvsol(ctx_.model, p));
  switch (column - dim_) {
  case 1: return zeroRule(ctx_, TRNMgetslack(ctx_.model, p));
  case 2: return zeroRule(ctx_, TRNMgetdual(ctx_.model, p));
  default: return zeroRule(ctx_, TRNMgetact(ctx_.model, p));
  }
}

double ArrayListContent::cellValue(int row, int column) const {
  vlcell v;
  int elem = 0;
  if (!cell(row, column, &v, &elem)) return 0;
  // A string has no number and falls to the default 0, which is why TableSort::click() compares
  // texts for it.
  switch (elem) {
  case 1: return v.i;
  case 2: return zeroRule(ctx_, v.r);
  case 4: return v.i ? 1 : 0;
  case 5:
  case 6: return v.p ? solutionFigure(v.p, elem, column) : 0;
  default: return 0;
  }
}

void TableSort::reset(int rows) {
  rows_.resize(static_cast<size_t>(rows < 0 ? 0 : rows));
  for (size_t i = 0; i < rows_.size(); ++i) rows_[i] = static_cast<int>(i);
  column_ = -1;
  descending_ = false;
}

void TableSort::click(const ListContent &content, int column) {
  // The direction has to be worked out while column_ still holds the previous click's column.
  // Repeated clicks on one column give ascending, descending, ascending.
  descending_ = column == column_ && !descending_;
  column_ = column;
  // A changed row count makes the old order useless, so it starts again from content order.
  // reset() also clears the sort column and direction, hence the copies around it.
  if (static_cast<int>(rows_.size()) != content.rowCount()) {
    int c = column_;
    bool d = descending_;
    reset(content.rowCount());
    column_ = c;
    descending_ = d;
  }
  int e = content.columnType(column) & 0xFFF;
  bool numeric = e == 1 || e == 2 || e == 4 || e == 5 || e == 6;
  size_t n = static_cast<size_t>(content.rowCount());
  // The keys are fetched once, indexed by content row, so that comparisons during the sort need no
  // further calls to the content.
  std::vector<double> value(numeric ? n : 0);
  std::vector<std::string> text(numeric ? 0 : n);
  for (size_t i = 0; i < n; ++i) {
    if (numeric) value[i] = content.cellValue(static_cast<int>(i), column);
    else text[i] = content.cellText(static_cast<int>(i), column);
  }
  auto less = [&](int a, int b) {
    size_t x = static_cast<size_t>(a), y = static_cast<size_t>(b);
    return numeric ? value[x] < value[y] : text[x] < text[y];
  };
  // Descending swaps the operands instead of reversing the result: rows with equal keys then stay
  // in the order shown before, as the stable sort promises.
  if (descending_)
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) { return less(b, a); });
  else
    std::stable_sort(rows_.begin(), rows_.end(), less);
}

std::string csvText(const ListContent &content) {
  std::string out;
  int columns = content.columnCount(), rows = content.rowCount();
  for (int c = 0; c < columns; ++c) {
    std::string title;
    int code = 0;
    content.columnInfo(c, &title, &code);
    out += title;
    out += c + 1 < columns ? "," : "";
  }
  // The title line ends with a line feed even when there are no rows.
  out += "\n";
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      out += content.cellText(r, c);
      if (c + 1 < columns) out += ",";
    }
    if (r + 1 < rows) out += "\n";
  }
  return out;
}

} // namespace qen
