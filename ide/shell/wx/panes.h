/*
** The run pane: its output editor (read-only, one line per flushed line of
** model output, marker byte and style per line) and the tree-highlighter
** switch. It is the core's RunPaneSink.
*/
#ifndef QEN_WX_PANES_H
#define QEN_WX_PANES_H

#include <string>

#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/stc/stc.h>

#include "sinks.h"

namespace qen {

class RunPane : public wxPanel, public RunPaneSink {
public:
  explicit RunPane(wxWindow *parent);
  int outputLineCount() const override;
  void outputAppend(const std::string &text) override;
  void outputMarkLine(int line, unsigned markerByte, int style) override;
  void outputScrollToEnd() override;
  void outputSetSearchText(const std::string &text) override { search_ = text; }
  void outputFindNext() override;
  void enableTreeHighlighter(bool on) override { treeHighlighter_ = on; }
  void refresh() override;
  wxStyledTextCtrl *output() const { return out_; }

private:
  wxNotebook *book_;
  wxStyledTextCtrl *out_;
  std::string search_;
  bool treeHighlighter_ = false;
};

} // namespace qen

#endif
