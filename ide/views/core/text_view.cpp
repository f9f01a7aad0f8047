/*
** The entity text view's lines and the distribution a line click shows.
*/
#include "text_view.h"

#include "stoch_dashboard.h"

namespace qen {

std::string textViewText(const std::vector<TextViewLine> &lines) {
  std::string out;
  for (const TextViewLine &l : lines) {
    out += l.text;
    if (l.lineEnd) out += '\n';
  }
  return out;
}

bool lineDistribution(const ScenarioTree &tree, const std::string &lineText, const StochItem &item,
                      LineDistribution *out) {
  if (!item.present() || !tree.table.valid() || tree.scenarios == 0) return false;
  out->title = distributionTitleOf(lineText);
  out->distribution = Distribution();
  out->shown = entityDistribution(tree, item.kind, item.ref, &out->distribution);
  return true;
}

} // namespace qen
