/*
** The examples catalogue of the wizard's "Complete models" step: the XML
** file "qen_examples.xml" of the examples folder, one "model" element per
** example with its fields ("modType" the name, "modFeatures", "modDescr",
** "modRating" 1 to 5, "modFile" and "modData" relative to the folder), read
** with Expat. The catalogue holds any number of examples.
**
** A field's value is the character data between its start and end tags
** (Expat may deliver it in several pieces: they are joined). Elements are
** matched by their local name; namespaces, attributes and other elements
** are ignored. A file that fails to parse keeps the examples read before
** the error.
*/
#ifndef QEN_WIZARDS_EXAMPLES_CATALOGUE_H
#define QEN_WIZARDS_EXAMPLES_CATALOGUE_H

#include <map>
#include <string>
#include <vector>

namespace qen {
namespace wiz {

using ExampleRecord = std::map<std::string, std::string>;

class ExamplesCatalogue {
public:
  static const char *const kFileName; /* "qen_examples.xml" */

  /* reads the catalogue file; false when it is missing or does not parse
     (the examples read before a parse error stay) */
  bool read(const std::string &path);
  bool parse(const std::string &xml);
  const std::vector<ExampleRecord> &examples() const { return examples_; }
  size_t count() const { return examples_.size(); }

  /* the "modType" texts in catalogue order (the list shows them sorted) */
  std::vector<std::string> names() const;
  /* the first example whose "modType" is name; null when none */
  const ExampleRecord *find(const std::string &name) const;
  /* the field of a record ("" when missing) */
  static std::string field(const ExampleRecord &r, const std::string &name);
  /* the catalogue order's examples of difficulty d ("modRating" as an
     integer) */
  std::vector<const ExampleRecord *> withRating(int d) const;
  /* the list entries a difficulty selects: for each example rated d, the
     first entry of the sorted list that begins with its "modType" without
     regard to case (indices into sortedNames) */
  std::vector<int> selectByDifficulty(int d, const std::vector<std::string> &sortedNames) const;

private:
  std::vector<ExampleRecord> examples_;
  friend struct CatalogueParser;
};

/* Descriptions and features as the page shows them: trimmed, line ends
   removed, double blanks made single. */
std::string tidyExampleText(const std::string &text);
/* the difficulty radio to switch on (1-5), 0 for none */
int ratingOf(const ExampleRecord &r);

} // namespace wiz
} // namespace qen

#endif
