/* amplsol_files.cpp: the names of the solution file and the name map,
 * and whole-line reading for the solution reader. */
#include "nlread.h"

/* The name cut at its last '.' (unless a '/' or '\' follows it), then the
 * extension. */
std::string slp_amplsol_name(const char *file, const char *ext) {
  std::string s(file);
  size_t dot = s.rfind('.');
  if (dot != std::string::npos && s.find_first_of("/\\", dot) == std::string::npos) s.resize(dot);
  return s + ext;
}

/* One whole line of any length, without its line end (LF or CR LF);
 * false at the end of the file with nothing read. */
bool slp_amplsol_getline(FILE *f, std::string *line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back((char)c);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return any;
}
