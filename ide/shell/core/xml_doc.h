/*
** A small XML element tree: read with Expat, written by our own writer
** (the declaration, then one element per line, each level one tab deeper).
** Only elements and their attributes are kept; text, comments and
** processing instructions of a read document are skipped, which is all the
** project file needs.
*/
#ifndef QEN_CORE_XML_DOC_H
#define QEN_CORE_XML_DOC_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qen {

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  /* in order */
  std::vector<std::unique_ptr<XmlElement>> children;

  explicit XmlElement(std::string n = "") : name(std::move(n)) {}
  /* the attribute's value, null when it is missing */
  const std::string *attribute(const std::string &key) const;
  void setAttribute(const std::string &key, const std::string &value);
  /* the first child element of that name, or null */
  const XmlElement *child(const std::string &childName) const;
  XmlElement *addChild(const std::string &childName);
};

/* Parses a document (a UTF-8 byte-order mark is accepted). Null when the text
   is not well-formed; *error then holds Expat's message and line. */
std::unique_ptr<XmlElement> parseXml(const std::string &text, std::string *error = nullptr);
/* The document with its declaration, indented with tabs, "\n" line ends. */
std::string writeXml(const XmlElement &root);
/* Attribute-value escaping (&, <, >, ", tab and line ends as references). */
std::string escapeXmlAttribute(const std::string &s);

} // namespace qen

#endif
