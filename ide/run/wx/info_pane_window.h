/*
** The info pane's window: a notebook with the "Build" list (and its "Copy
** to clipboard" button), the "Search" list and the "Debug Watch" table of
** 50 identifiers and their values. It is run control's InfoPaneSink; the
** watch table shows a WatchList.
*/
#ifndef QEN_RUN_WX_INFO_PANE_WINDOW_H
#define QEN_RUN_WX_INFO_PANE_WINDOW_H

#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>

#include "info_pane.h"
#include "watch_list.h"

namespace qen {

class InfoPaneWindow : public wxNotebook, public InfoPaneSink, public WatchListSink {
public:
  explicit InfoPaneWindow(wxWindow *parent);

  wxListBox *buildList() const { return build_; }
  wxListBox *searchList() const { return search_; }
  wxListCtrl *watchTable() const { return watch_; }
  wxButton *copyButton() const { return copy_; }

  /* InfoPaneSink */
  bool hasWindow() const override { return true; }
  void buildListClear() override { build_->Clear(); }
  void buildListAdd(const std::string &line) override;
  int buildListCount() const override { return static_cast<int>(build_->GetCount()); }
  void buildListSelect(int index) override;
  void buildListShow(bool shown) override;
  std::vector<std::string> buildListLines() const override;
  void selectTab(int tab) override;
  int currentTab() const override { return GetSelection(); }
  void openDocument(const std::string &path) override { if (onOpen) onOpen(path); }
  DocumentViewSink *activeView() override { return onActiveView ? onActiveView() : nullptr; }
  void highlightLine(DocumentViewSink *view, int line, unsigned colour) override;
  void showInfoBox(const std::string &text) override { if (onInfoBox) onInfoBox(text); }
  void copyToClipboard(const std::string &text) override;

  /* WatchListSink */
  void showWatches(const std::vector<WatchRow> &rows) override;

  /* set by the frame */
  std::function<void(const std::string &)> onOpen, onInfoBox;
  std::function<DocumentViewSink *()> onActiveView;
  std::function<void(int)> onBuildLine;          /* a build-list line chosen */
  std::function<void(int)> onSearchLine;
  std::function<void()> onCopy;
  std::function<void(const std::string &)> onHelpKey;   /* "Help on error E-17" chosen */
  std::function<void(int, const std::string &)> onWatchEdited;
  std::function<void(std::vector<int>)> onWatchDelete;
  std::function<void()> onWatchRefresh;

private:
  void onBuildRightUp(wxMouseEvent &e);
  wxPanel *buildPage_;
  wxListBox *build_, *search_;
  wxListCtrl *watch_;
  wxButton *copy_;
};

} // namespace qen

#endif
