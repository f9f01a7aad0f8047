/*
** The XML element tree: Expat fills it, our writer prints it.
*/
#include "xml_doc.h"

#include <expat.h>

namespace qen {

const std::string *XmlElement::attribute(const std::string &key) const {
  for (const auto &a : attributes)
    if (a.first == key) return &a.second;
  return nullptr;
}

// An existing key keeps its place and only its value changes; a new key goes to the end, so the
// written order stays stable.
void XmlElement::setAttribute(const std::string &key, const std::string &value) {
  for (auto &a : attributes)
    if (a.first == key) {
      a.second = value;
      return;
    }
  attributes.emplace_back(key, value);
}

const XmlElement *XmlElement::child(const std::string &childName) const {
  for (const auto &c : children)
    if (c->name == childName) return c.get();
  return nullptr;
}

// The child is owned by this element. The returned pointer stays valid while more children are
// added, because a growing vector moves the unique_ptrs and not the elements.
XmlElement *XmlElement::addChild(const std::string &childName) {
  children.push_back(std::make_unique<XmlElement>(childName));
  return children.back().get();
}

namespace {

// The root owns the whole tree; open is a stack of plain pointers to the elements not yet closed,
// innermost last.
struct ParseState {
  std::unique_ptr<XmlElement> root;
  std::vector<XmlElement *> open;
};

void XMLCALL onStart(void *user, const XML_Char *name, const XML_Char **atts) {
  auto *s = static_cast<ParseState *>(user);
  XmlElement *e;
  if (s->open.empty()) {
    s->root = std::make_unique<XmlElement>(name);
    e = s->root.get();
  } else {
    e = s->open.back()->addChild(name);
  }
  // Expat passes names and values in turn, ended by a null. They are appended without a search for
  // duplicates, since a repeated attribute name is already a parse error.
  for (int i = 0; atts[i]; i += 2) e->attributes.emplace_back(atts[i], atts[i + 1]);
  s->open.push_back(e);
}

void XMLCALL onEnd(void *user, const XML_Char *) {
  static_cast<ParseState *>(user)->open.pop_back();
}

void indent(std::string &out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

void writeElement(std::string &out, const XmlElement &e, int depth) {
  indent(out, depth);
  out += "<" + e.name;
  for (const auto &a : e.attributes) out += " " + a.first + "=\"" + escapeXmlAttribute(a.second) + "\"";
  if (e.children.empty()) {
    out += "/>\n";
    return;
  }
  out += ">\n";
  for (const auto &c : e.children) writeElement(out, *c, depth + 1);
  indent(out, depth);
  out += "</" + e.name + ">\n";
}

} // namespace

std::unique_ptr<XmlElement> parseXml(const std::string &text, std::string *error) {
  ParseState s;
  XML_Parser p = XML_ParserCreate("UTF-8");
  if (!p) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  XML_SetUserData(p, &s);
  XML_SetElementHandler(p, onStart, onEnd);
  // The final 1 marks this as the whole document, so a text that ends inside an element fails.
  bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
  // The message and line must be read before the parser is freed.
  if (!ok && error)
    *error = std::string(XML_ErrorString(XML_GetErrorCode(p))) + " at line " +
             std::to_string(XML_GetCurrentLineNumber(p));
  XML_ParserFree(p);
  if (!ok) return nullptr;
  // The move is needed because root is a member of s, not a local variable of its own.
  return std::move(s.root);
}

std::string escapeXmlAttribute(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    // A parser turns a literal tab or line end in an attribute into a space; written as references
    // they survive being read back.
    case '\t': out += "&#9;"; break;
    case '\n': out += "&#10;"; break;
    case '\r': out += "&#13;"; break;
    default: out += c;
    }
  }
  return out;
}

std::string writeXml(const XmlElement &root) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
  writeElement(out, root, 0);
  return out;
}

} // namespace qen
