/*
** The symbol catalogue, the compiler-message list and signature texts.
**
** Module names keep their case (file names are case-sensitive here), and
** the module path is the runtime's ':'-separated list.
*/
#include "catalogue.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <dirent.h>

#include "lexer.h"
#include "trnm_rt.h"
#include "vlintrospect.h"
#include "nls_strings.h"

namespace qen {

CompilerMessages &CompilerMessages::instance() {
  static CompilerMessages m;
  return m;
}

int CompilerMessages::write(void *, void *, const char *text, int len) {
  CompilerMessages &m = instance();
  std::lock_guard<std::mutex> g(m.lock_);
  for (int i = 0; i < len; ++i) {
    if (text[i] == '\n') {
      m.lines_.push_back(m.partial_);
      m.partial_.clear();
    } else if (text[i] != '\r') {
      m.partial_ += text[i];
    }
  }
  return 0;
}

std::string CompilerMessages::streamName() {
  TRNMcbwritefct fct = [](TRNMmodel *m, void *info, const char *text, int len) {
    return CompilerMessages::write(m, info, text, len);
  };
  char buf[64];
  std::snprintf(buf, sizeof buf, "cb:%#lx/%x", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(fct)), 11);
  return buf;
}

size_t CompilerMessages::count() {
  std::lock_guard<std::mutex> g(lock_);
  return lines_.size();
}

std::vector<std::string> CompilerMessages::takeFrom(size_t from) {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  if (!partial_.empty()) {  /* a message without its line end is complete too */
    lines_.push_back(partial_);
    partial_.clear();
  }
  if (from < lines_.size()) {
    out.assign(lines_.begin() + from, lines_.end());
    lines_.resize(from);
  }
  return out;
}

std::string typeCodeName(int code) {
  switch (code & 0xFFF) {
  case 1: return "integer";
  case 2: return "real";
  case 3: return "string";
  case 4: return "boolean";
  case 5: return "mpvar";
  case 6: return "linctr";
  default: return "?";
  }
}

void appendTypeText(const std::string &sig, size_t &pos, std::string &out) {
  if (pos >= sig.size()) {
    out += "?";
    return;
  }
  char c = sig[pos++];
  switch (c) {
  case 'i': out += "integer"; break;
  case 'r': out += "real"; break;
  case 's': out += "string"; break;
  case 'b': out += "boolean"; break;
  case 'v': out += "mpvar"; break;
  case 'c': out += "linctr"; break;
  case 'I': out += "range"; break;
  case 'a': out += "array"; break;
  case 'e': out += "set"; break;
  case 'l': out += "list"; break;
  case 'E': out += "set of "; appendTypeText(sig, pos, out); break;
  case 'L': out += "list of "; appendTypeText(sig, pos, out); break;
  case 'A': {
    out += "array (";
    bool first = true;
    while (pos < sig.size() && sig[pos] != '.') {
      if (!first) out += ",";
      first = false;
      appendTypeText(sig, pos, out);
    }
    if (pos < sig.size()) ++pos;  /* the '.' */
    out += ") of ";
    appendTypeText(sig, pos, out);
    break;
  }
  case '!': case '|': {
    size_t e = sig.find(c, pos);
    if (e == std::string::npos) e = sig.size();  /* unclosed: the rest */
    out += sig.substr(pos, e - pos);
    pos = e < sig.size() ? e + 1 : e;
    break;
  }
  default: out += "?"; break;
  }
}

void buildSignatureText(const std::string &sig, int rtype, std::string *params,
                        std::string *result) {
  std::string s = sig, rname;
  if ((rtype & 0xFFF) == 0xFFF) {
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
      rname = s.substr(0, colon);
      s.erase(0, colon + 1);
    }
  }
  params->clear();
  if (!s.empty()) {
    *params = "(";
    size_t pos = 0;
    for (int k = 0; pos < s.size(); ++k) {
      if (k) *params += ", ";
      *params += static_cast<char>('A' + k % 26);
      *params += ": ";
      appendTypeText(s, pos, *params);
    }
    *params += ")";
  }
  int r = rtype & 0xFFF;
  *result = r == 0 ? std::string() : r == 0xFFF ? rname : typeCodeName(r);
}

void Catalogue::loadBuiltinDescriptions(const std::string &text) {
  size_t pos = 0;
  while ((pos = text.find('!', pos)) != std::string::npos) {
    size_t hash = text.find('#', pos + 1);
    size_t eol = text.find('\n', pos + 1);
    if (eol == std::string::npos) eol = text.size();
    if (hash == std::string::npos || hash > eol) {  /* a line without descriptions */
      pos = eol;
      continue;
    }
    std::string key = text.substr(pos + 1, hash - pos - 1);
    size_t end = eol;
    if (end > hash && text[end - 1] == '\r') --end;
    std::string desc = text.substr(hash, end - hash);
    for (char &c : desc)
      if (c == '#') c = '\n';
    symbolDescriptions[key] += desc;
    pos = eol;
  }
}

std::vector<std::vector<std::string>> Catalogue::modulesByDirectory(const std::string &dsoPath) {
  std::vector<std::vector<std::string>> dirs;
  size_t p = 0;
  while (p <= dsoPath.size()) {
    size_t e = dsoPath.find(':', p);
    if (e == std::string::npos) e = dsoPath.size();
    std::string dir = dsoPath.substr(p, e - p);
    p = e + 1;
    if (dir.empty()) continue;
    DIR *d = opendir(FromNlsString(dir).c_str());
    if (!d) continue;
    std::vector<std::string> here;
    while (struct dirent *ent = readdir(d)) {
      std::string n = ToNlsString(ent->d_name);
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".dso") == 0) here.push_back(n.substr(0, n.size() - 4));
    }
    closedir(d);
    dirs.push_back(here);
  }
  return dirs;
}

std::vector<std::string> Catalogue::moduleFiles(const std::string &dsoPath,
                                                const std::string &drawingModule) {
  std::vector<std::string> files{drawingModule + ".dso"};
  for (const auto &here : modulesByDirectory(dsoPath))
    for (const auto &name : here) {  /* a module found again further down the path is the same module */
      std::string n = name + ".dso";
      if (std::find(files.begin(), files.end(), n) == files.end()) files.push_back(n);
    }
  return files;
}

bool Catalogue::buildModuleCatalogue(const std::string &drawingModule) {
  char path[1024];
  if (TRNMgetdsopath(path, sizeof path) != 0) return false;
  CompilerMessages &msgs = CompilerMessages::instance();
  for (const std::string &file : moduleFiles(path, drawingModule)) {
    std::string L = file.substr(0, file.size() - 4);
    size_t before = msgs.count();
    vldso *dso = TRNMpreloaddso(L.c_str());
    if (dso) {
      moduleNames.push_back(L);
      std::string lower = L;
      for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const char *name;
      int type;
      unsigned char cell[8];
      for (int i = 0; (i = TRNMgetnextdsoconst(dso, i, &name, &type, cell)) != 0;) {
        symbolDescriptions[name] = "[" + L + ".const]";
        if ((type & 0xFFF) == 3) {
          std::string n = name;
          for (char &c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          const char *value;
          std::memcpy(&value, cell, sizeof value);
          if (n.find(lower) != std::string::npos && n.find("copyright") != std::string::npos && value)
            moduleCopyrights[L] = value;
        }
      }
      for (int i = 0; (i = TRNMgetnextdsotype(dso, i, &name, nullptr)) != 0;)
        symbolDescriptions[name] = "[" + L + ".type]";
      const char *desc;
      for (int i = 0; (i = TRNMgetnextdsoparam(dso, i, &name, &desc, &type)) != 0;)
        symbolDescriptions[name] = "[" + L + ".ctrl]";
      const char *sig;
      int nbpar;
      for (int i = 0; (i = TRNMgetnextdsoproc(dso, i, &name, &sig, &nbpar, &type)) != 0;) {
        if (name[0] == '@') continue;
        std::string P, R;
        buildSignatureText(sig ? sig : "", type, &P, &R);
        if (!R.empty())
          symbolDescriptions[name] += "\n[" + L + ".func] function " + name + P + ":" + R;
        else
          symbolDescriptions[name] += "\n[" + L + ".proc] procedure " + name + P;
      }
      TRNMflushdso();
      msgs.takeFrom(before);
    } else {
      std::string joined;
      for (auto &m : msgs.takeFrom(before)) joined += m;
      moduleLoadErrors[L] = joined;
    }
  }
  return true;
}

std::string Catalogue::moduleCopyrightsText() const {
  std::string out;
  for (auto &c : moduleCopyrights) out += c.first + ".dso    " + c.second + "\r\n\r\n";
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

static void removeAll(std::string &text, const std::string &w) {
  std::string pat = "\n" + w + "\n", out;
  size_t p = 0;
  for (size_t f; (f = text.find(pat, p)) != std::string::npos; p = f + pat.size()) {
    out.append(text, p, f - p);
    out += "\n";
  }
  out.append(text, p, std::string::npos);
  text = std::move(out);
}

std::string Catalogue::secondKeywordList() const {
  /* a leading line end, so that the first key can be taken out like the others */
  std::string text = "\n";
  for (auto &d : symbolDescriptions) {
    if (d.first.find('@') == std::string::npos) text += d.first;
    text += "\n";
  }
  std::string words = std::string(kVorlaBlockClose) + kVorlaBlockOpen + "do\nif\nend-if\n";
  size_t p = 0;
  while (p < words.size()) {
    size_t e = words.find('\n', p);
    removeAll(text, words.substr(p, e - p));
    p = e + 1;
  }
  return text.substr(1);
}

} // namespace qen
