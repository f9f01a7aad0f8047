/*
** Readers of the compiler's information lines: the index-set names of each
** array for the compile, the identifier descriptions, record types and
** record-valued identifiers for the editor analysis. Lines are split with
** std::string operations only; a line of no known form is skipped.
*/
#include "model_info.h"

#include <algorithm>
#include <cstdlib>

#include "catalogue.h"

namespace qen {

namespace {

// Reads the compiler's information lines in two separate ways. A line-by-line reader switches on
// and off at the block markers and files the index-set names of array lines in the info object it
// was given by reference. The editor analysis takes a whole batch at once and rebuilds three maps,
// going over the batch twice because record-valued identifiers can only be told once the record
// types are known. Its batch does not pass through keepInfoLine here, so a caller has to filter
// first, or unwanted lines end up as symbols.
std::vector<std::string> splitAt(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t from = 0;
  for (;;) {
    size_t at = s.find(sep, from);
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty string gives one empty
    // piece.
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

/* the line without its line end ("\n" or "\r\n") */
std::string withoutLineEnd(const std::string &line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) --n;
  return line.substr(0, n);
}

/* a decimal count written whole, else -1 */
long decimalCount(const std::string &s) {
  // At most nine digits keep the value within a 32-bit long. A sign or a blank gives -1 too.
  if (s.empty() || s.size() > 9) return -1;
  for (char c : s)
    if (c < '0' || c > '9') return -1;
  return std::strtol(s.c_str(), nullptr, 10);
}

} // namespace

// A marker must be the whole line. The block may open again later and adds to the same info
// object.
void IdentifierBlockReader::feedLine(const std::string &raw) {
  std::string line = withoutLineEnd(raw);
  if (!inBlock_) {
    if (line == "DICO_START") inBlock_ = true;
    return;
  }
  if (line == "DICO_END") {
    inBlock_ = false;
    return;
  }
  if (!line.empty() && line[0] == 'A') arrayLine(line.substr(1));
}

// "cost,2,I,J:real" records "cost" with "I" and "J". Only the text before the first colon is
// split, so commas in the type add no names.
void IdentifierBlockReader::arrayLine(const std::string &rest) {
  size_t colon = rest.find(':');
  if (colon == std::string::npos) return;
  std::vector<std::string> tok = splitAt(rest.substr(0, colon), ',');
  if (tok.size() < 2 || tok[0].empty()) return;
  long n = decimalCount(tok[1]);
  // Drops a malformed count (-1) as well as zero.
  if (n < 1) return;
  std::vector<std::string> sets;
  // The count is an upper limit: surplus names are dropped, and missing ones leave a shorter list.
  for (size_t k = 2; k < tok.size() && sets.size() < static_cast<size_t>(n); ++k)
    sets.push_back(tok[k].find('@') == std::string::npos ? tok[k] : std::string());
  // A second line for the same array replaces the first.
  info_.arrays[tok[0]] = std::move(sets);
}

bool keepInfoLine(const std::string &raw) {
  std::string line = withoutLineEnd(raw);
  if (line.empty() || line[0] == 'M' || line[0] == 'I') return false;
  return line != "DICO_START" && line != "DICO_END";
}

const char *const ModelAnalysis::kUncomputed = "!@#";

void ModelAnalysis::clear() {
  symbols.clear();
  recordFields.clear();
  identRecordTypes.clear();
}

// Parameters are named by position. The loop ends only because appendTypeText moves pos forward.
// An empty signature gives no parentheses.
std::string subroutineDescription(const std::string &name, const std::string &signature,
                                  const std::string &resultType) {
  std::string params;
  if (!signature.empty()) {
    params = "(";
    size_t pos = 0;
    char letter = 'A';
    while (pos < signature.size()) {
      if (letter != 'A') params += ", ";
      params += letter;
      params += ": ";
      appendTypeText(signature, pos, params);
      letter = letter == 'Z' ? 'A' : static_cast<char>(letter + 1);
    }
    params += ")";
  }
  if (resultType.empty()) return "procedure " + name + params;
  return "function " + name + params + ":" + resultType;
}

void ModelAnalysis::read(const std::vector<std::string> &infoLines) {
  clear();
  std::vector<std::string> lines;
  lines.reserve(infoLines.size());
  for (const std::string &l : infoLines) lines.push_back(withoutLineEnd(l));

  for (const std::string &line : lines) {
    if (line.empty()) continue;
    // For "TRpoint,2,x:real,y:real" the type is "point" and the fields are "x" and "y"; the piece
    // between the first two commas is skipped.
    if (line.compare(0, 2, "TR") == 0) {
      std::string rest = line.substr(2);
      size_t c1 = rest.find(',');
      std::string type = rest.substr(0, c1);
      std::vector<std::string> fields;
      // With fewer than two commas the type is still recorded, without fields, so the second pass
      // recognises it.
      size_t c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
      if (c2 != std::string::npos)
        for (const std::string &piece : splitAt(rest.substr(c2 + 1), ','))
          fields.push_back(piece.substr(0, piece.find(':')));
      std::sort(fields.begin(), fields.end());
      recordFields[type] = std::move(fields);
    } else if (line[0] == 'U') {
      // "Uf,x,ir:string" gives name "f", signature "ir" and result "string".
      std::string rest = line.substr(1);
      size_t c1 = rest.find(',');
      std::string name = rest.substr(0, c1);
      std::string remainder = c1 == std::string::npos ? std::string() : rest.substr(c1 + 1);
      size_t colon = remainder.find(':');
      std::string result = colon == std::string::npos ? std::string() : remainder.substr(colon + 1);
      result.erase(std::remove(result.begin(), result.end(), '\n'), result.end());
      std::string sig;
      size_t comma = remainder.find(',');
      // A comma behind the colon belongs to the result and starts no signature.
      if (comma != std::string::npos && (colon == std::string::npos || comma < colon))
        sig = remainder.substr(comma + 1, colon == std::string::npos ? std::string::npos
                                                                      : colon - comma - 1);
      symbols[name] = subroutineDescription(name, sig, result);
    } else {
      std::string rest = line.substr(1);
      symbols[rest.substr(0, rest.find_first_of(":,"))] = kUncomputed;
    }
  }

  // An identifier's line may come before its type's line, so this waits until recordFields is
  // complete.
  for (const std::string &line : lines) {
    if (line.empty() || (line[0] != 'R' && line[0] != 'A')) continue;
    std::string rest = line.substr(1);
    size_t end = rest.find(',');
    if (end == std::string::npos) end = rest.find(':');
    std::string name = rest.substr(0, end);
    // The type follows the last colon: "Apts,1,I:point" maps "pts" to "point", provided a TR line
    // defined "point".
    size_t last = rest.rfind(':');
    if (last == std::string::npos) continue;
    std::string type = rest.substr(last + 1);
    if (recordFields.count(type)) identRecordTypes[name] = type;
  }
}

} // namespace qen
