#include "examples_catalogue.h"
#include "nls_strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <expat.h>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace qen {
namespace wiz {

const char *const ExamplesCatalogue::kFileName = "qen_examples.xml";

namespace {

const char *const kFields[] = {"modType", "modFeatures", "modDescr", "modRating", "modFile", "modData"};

/* the local name of an element (after a namespace prefix or separator) */
std::string localName(const char *name) {
  const char *p = std::strrchr(name, ':');
  const char *q = std::strrchr(name, '\x1f');
  const char *last = p > q ? p : q;
  return last ? last + 1 : name;
}

} // namespace

struct CatalogueParser {
  ExamplesCatalogue &cat;
  ExampleRecord current;
  std::string text;
  explicit CatalogueParser(ExamplesCatalogue &c) : cat(c) {}

  static void start(void *u, const char *, const char **) {
    static_cast<CatalogueParser *>(u)->text.clear();
  }
  static void end(void *u, const char *name) {
    CatalogueParser *p = static_cast<CatalogueParser *>(u);
    const std::string n = localName(name);
    if (n == "model") {
      p->cat.examples_.push_back(p->current);
      p->current.clear();
    } else {
      for (const char *f : kFields)
        if (n == f) p->current[f] = p->text;
    }
    p->text.clear();
  }
  static void chars(void *u, const char *s, int len) { static_cast<CatalogueParser *>(u)->text.append(s, size_t(len)); }
};

bool ExamplesCatalogue::parse(const std::string &xml) {
  examples_.clear();
  XML_Parser p = XML_ParserCreateNS(nullptr, '\x1f');
  if (!p) return false;
  CatalogueParser cp(*this);
  XML_SetUserData(p, &cp);
  XML_SetElementHandler(p, &CatalogueParser::start, &CatalogueParser::end);
  XML_SetCharacterDataHandler(p, &CatalogueParser::chars);
  const bool ok = XML_Parse(p, xml.data(), int(xml.size()), 1) == XML_STATUS_OK;
  XML_ParserFree(p);
  return ok;
}

bool ExamplesCatalogue::read(const std::string &path) {
  examples_.clear();
  std::ifstream f(FromNlsString(path), std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  return parse(s.str());
}

std::vector<std::string> ExamplesCatalogue::names() const {
  std::vector<std::string> n;
  for (const ExampleRecord &r : examples_) n.push_back(field(r, "modType"));
  return n;
}

const ExampleRecord *ExamplesCatalogue::find(const std::string &name) const {
  for (const ExampleRecord &r : examples_)
    if (field(r, "modType") == name) return &r;
  return nullptr;
}

std::string ExamplesCatalogue::field(const ExampleRecord &r, const std::string &name) {
  auto it = r.find(name);
  return it == r.end() ? std::string() : it->second;
}

int ratingOf(const ExampleRecord &r) {
  const int v = std::atoi(ExamplesCatalogue::field(r, "modRating").c_str());
  return v >= 1 && v <= 5 ? v : 0;
}

std::vector<const ExampleRecord *> ExamplesCatalogue::withRating(int d) const {
  std::vector<const ExampleRecord *> out;
  for (const ExampleRecord &r : examples_)
    if (std::atoi(field(r, "modRating").c_str()) == d) out.push_back(&r);
  return out;
}

std::vector<int> ExamplesCatalogue::selectByDifficulty(int d, const std::vector<std::string> &sorted) const {
  std::vector<int> out;
  if (d < 1) return out;
  for (const ExampleRecord *r : withRating(d)) {
    const std::string t = field(*r, "modType");
    for (size_t i = 0; i < sorted.size(); i++)
      if (strncasecmp(sorted[i].c_str(), t.c_str(), t.size()) == 0) {
        if (std::find(out.begin(), out.end(), int(i)) == out.end()) out.push_back(int(i));
        break;
      }
  }
  return out;
}

std::string tidyExampleText(const std::string &text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t\r\n");
  std::string s;
  for (char c : text.substr(b, e - b + 1))
    if (c != '\r' && c != '\n') s += c;
  for (int round = 0; round < 7; round++)
    for (size_t p; (p = s.find("  ")) != std::string::npos;) s.erase(p, 1);
  return s;
}

} // namespace wiz
} // namespace qen
