/*
 * qen_studio: the studio's windows in a frame of their own, on one form
 * file. Arguments: the form file (".rsc"), then the model files open for
 * the events dialog's procedures.
 */
#include <wx/wx.h>

#include "studio_frame.h"

class StudioApp : public wxApp {
  public:
    bool OnInit() override
    {
        if (argc < 2) {
            fprintf(stderr, "Usage: qen_studio FORM.rsc [MODEL.vrl ...]\n");
            return false;
        }
        std::vector<std::string> docs;
        for (int i = 2; i < argc; i++)
            docs.push_back(std::string(argv[i].utf8_str()));
        studio::StudioFrame *f = new studio::StudioFrame(std::string(argv[1].utf8_str()), docs);
        f->CreateStatusBar();
        f->Show();
        return true;
    }
};

wxIMPLEMENT_APP(StudioApp);
