/* The wxWidgets headers that qen's window code reads in nearly every
   file, parsed once for the program (a precompiled header): reading them
   is about a third of the compile time of a window file otherwise. */
#ifndef QEN_PCH_H
#define QEN_PCH_H

#include <wx/wx.h>
#include <wx/aui/aui.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/stc/stc.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#endif
