/*
** What the view probes share: a screenshot of the virtual screen
** (ImageMagick's import), a pixel probe at a window's client point, real
** input by xdotool, and the "N passed, N failed" closing line.
*/
#ifndef QEN_VIEWS_WX_TESTS_PROBE_UTIL_H
#define QEN_VIEWS_WX_TESTS_PROBE_UTIL_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/window.h>

namespace probe {

struct Checks {
  int passed = 0, failed = 0;
  void check(bool ok, const std::string &what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    ok ? ++passed : ++failed;
  }
  void close() { std::printf("%d passed, %d failed\n", passed, failed); }
};

inline wxImage shot(wxWindow *w, const std::string &path) {
  w->Refresh();
  w->Update();
  wxYield();
  std::string cmd = "import -window root '" + path + "'";
  if (std::system(cmd.c_str()) != 0) return wxImage();
  return wxImage(path, wxBITMAP_TYPE_PNG);
}

inline bool pixelIs(const wxImage &img, wxWindow *w, int x, int y, int r, int g, int b, std::string *got) {
  wxPoint at = w->ClientToScreen(wxPoint(x, y));
  if (!img.IsOk() || at.x < 0 || at.y < 0 || at.x >= img.GetWidth() || at.y >= img.GetHeight()) {
    *got = "outside";
    return false;
  }
  char buf[32];
  snprintf(buf, sizeof buf, "%02x%02x%02x", img.GetRed(at.x, at.y), img.GetGreen(at.x, at.y), img.GetBlue(at.x, at.y));
  *got = buf;
  return img.GetRed(at.x, at.y) == r && img.GetGreen(at.x, at.y) == g && img.GetBlue(at.x, at.y) == b;
}

/* moves the real pointer to a client point of w (and clicks) */
inline void pointer(wxWindow *w, int x, int y, bool click) {
  wxPoint at = w->ClientToScreen(wxPoint(x, y));
  /* two steps, as a hand moves: the window sees the pointer enter and move */
  /* a warp reaches the toolkit as no motion: the last steps are relative
     moves, which the server reports as the device moving */
  std::string cmd = "xdotool mousemove --sync " + std::to_string(at.x - 3) + " " + std::to_string(at.y) +
                    " sleep 0.1 mousemove_relative --sync 1 0 sleep 0.05 mousemove_relative --sync 1 0"
                    " sleep 0.05 mousemove_relative --sync 1 0";
  if (click) cmd += " click 1";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
}

}  // namespace probe

#endif
