/*
 * vltad_lists: the contents of multi-column lists (model data read live
 * through the runtime, or a table of the model's own) and the sortable
 * list that shows one on the toolkit's list control. Rows and columns of
 * contents count from 0; content column c is list column c + 1 (list
 * column 0 is hidden).
 */
#ifndef VORLA_VLTAD_LISTS_H
#define VORLA_VLTAD_LISTS_H

#include <string>
#include <vector>

#include "tk_ctl.h"
#include "trnm_ni.h"

class CListContent {
  public:
    virtual ~CListContent() {}
    virtual void GetColumnInfo(int column, std::string *title, int *image) = 0;
    virtual int GetColumnCount() = 0;
    virtual int GetRowCount() = 0;
    virtual bool HasColumnImages() { return false; }
    virtual std::string GetCellText(int row, int column) = 0;
    virtual int GetCellTextColor(int row, int column) = 0;
    virtual int GetCellBackColor(int row, int column) = 0;
    virtual double GetCellValue(int row, int column) = 0;
    virtual int GetColumnType(int column) = 0;
};

/* The entries of one array: a column per index and one for the value. */
class CArrayListContent : public CListContent {
  public:
    CArrayListContent(TRNMarray array, TRNMcontext *ctx);
    void GetColumnInfo(int column, std::string *title, int *image) override;
    int GetColumnCount() override { return dim + (int)arrays.size(); }
    int GetRowCount() override;
    bool HasColumnImages() override { return true; }
    std::string GetCellText(int row, int column) override;
    int GetCellTextColor(int, int) override { return 0; }
    int GetCellBackColor(int, int) override { return 0xFFFFFF; }
    double GetCellValue(int row, int column) override;
    int GetColumnType(int column) override;

  protected:
    CArrayListContent() {}
    void build_rows(TRNMarray first);
    bool cell(int row, int column, int *type, TRNMcell *v);
    TRNMcontext *ctx = nullptr;
    std::vector<TRNMarray> arrays;
    int dim = 0;
    std::vector<TRNMset> sets;
    std::vector<std::vector<int>> rows;
};

/* Several arrays of one shape side by side, from "a,b,...". */
class CArraysListContent : public CArrayListContent {
  public:
    CArraysListContent(const std::string &names, TRNMcontext *ctx);
    bool error = false;
    std::string errortext;
};

/* The elements of one set in one column. */
class CSetListContent : public CListContent {
  public:
    CSetListContent(TRNMset set, TRNMcontext *ctx) : set(set), ctx(ctx) {}
    void GetColumnInfo(int column, std::string *title, int *image) override;
    int GetColumnCount() override { return 1; }
    int GetRowCount() override;
    std::string GetCellText(int row, int column) override;
    int GetCellTextColor(int, int) override { return 0; }
    int GetCellBackColor(int, int) override { return 0xFFFFFF; }
    double GetCellValue(int row, int column) override;
    int GetColumnType(int) override;

  private:
    bool cell(int row, TRNMcell *v);
    TRNMset set;
    TRNMcontext *ctx;
};

/* A table of R x K cells: stored texts and colours, or the texts of a
 * data function of the model (id, row, column counted from 1). */
class CUserListContent : public CListContent {
  public:
    CUserListContent(int rows, int cols, TRNMcontext *ctx, TRNMproc fct, int listid);
    void GetColumnInfo(int column, std::string *title, int *image) override;
    int GetColumnCount() override { return ncols; }
    int GetRowCount() override { return nrows; }
    std::string GetCellText(int row, int column) override;
    int GetCellTextColor(int row, int column) override;
    int GetCellBackColor(int row, int column) override;
    double GetCellValue(int row, int column) override;
    int GetColumnType(int column) override;
    bool stored(int row, int column) const;
    int nrows, ncols;
    TRNMcontext *ctx;
    TRNMproc fct;
    int listid;
    std::vector<std::string> texts, titles;
    std::vector<int> textcolours, backcolours;
};

/* The sortable list of a multilist object: its content, the row map from
 * display rows to content rows and the sort state. It belongs to the
 * toolkit's control, which asks it for cells and reports header clicks. */
class CSortListCtrl : public tk_listsource {
  public:
    explicit CSortListCtrl(tk_ctl *c) : ctl(c) {}
    ~CSortListCtrl() override { delete content; }
    void SetContent(CListContent *c);
    void SetColumnHeader(int listcol, int alignment);
    void SortByColumn(int column);
    std::string cell(int item, int column, int *text, int *back) override;
    void header_clicked(int column) override;
    tk_ctl *ctl;
    CListContent *content = nullptr;
    std::vector<int> rowmap;
    int sortcolumn = 0, lastsorted = -1;
    bool ascending = true;
};

/* The sortable list of a control, made on first use. */
CSortListCtrl *tad_sortlist(tk_ctl *ctl);

#endif
