#include "open_forms.h"
#include "nls_strings.h"

#include <strings.h>
#include <sys/stat.h>

namespace studio {

const char *const kResourceNotFound = "Resource not found in resource list.";

namespace {
bool sameNoCase(const std::string &a, const std::string &b)
{
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}
bool isFormPath(const std::string &path)
{
    return path.size() >= 4 && sameNoCase(path.substr(path.size() - 4), ".rsc");
}
} // namespace

OpenForm *OpenForms::open(const std::string &path)
{
    if (count() >= kMax)
        return nullptr;
    std::unique_ptr<OpenForm> f(new OpenForm);
    /* the editor is named with the counter as it is now; the entry keeps
       the next number */
    f->editor.reset(new FormEditor(formCounter_));
    f->number = nextFormNumber();
    f->path = path;
    active_ = f.get();
    forms_.push_back(std::move(f));
    return active_;
}

OpenForm *OpenForms::find(const std::string &path) const
{
    for (const auto &f : forms_)
        if (sameNoCase(f->path, path))
            return f.get();
    return nullptr;
}

bool OpenForms::activate(const std::string &path)
{
    OpenForm *f = find(path);
    if (!f)
        return false;
    active_ = f;
    return true;
}

void OpenForms::close(const std::string &path)
{
    for (auto it = forms_.begin(); it != forms_.end(); ++it) {
        if (!sameNoCase((*it)->path, path))
            continue;
        if (it->get() == active_) {
            if (it != forms_.begin())
                active_ = std::prev(it)->get();
            else if (std::next(it) != forms_.end())
                active_ = std::next(it)->get();
            else
                active_ = nullptr;
        }
        forms_.erase(it);
        return;
    }
}

void StudioSwitch::show(bool studio)
{
    Scope s(*this);
    if (studio != shown_)
        sink_->showStudioPanes(studio);
    shown_ = studio;
}

void StudioSwitch::documentActivated(const std::string &path, OpenForms &forms)
{
    if (!isFormPath(path) || !forms.active()) {
        show(false);
        return;
    }
    Scope s(*this);
    show(true);
    if (!sameNoCase(forms.active()->path, path) && !forms.activate(path))
        sink_->statusMessage(kResourceNotFound);
    sink_->showForm(*forms.active());
}

FormOpen readFormForDocument(FormEditor &editor, const std::string &path)
{
    struct stat st;
    if (stat(qen::FromNlsString(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FormOpen::Unreadable;
    if (st.st_size == 0) {
        editor.lastSavedText = editor.writeFormXML();
        return FormOpen::Empty;
    }
    switch (editor.loadFormFile(path)) {
    case 0:
        return FormOpen::Loaded;
    case 1:
        return FormOpen::Unreadable;
    default:
        return FormOpen::NotAForm;
    }
}

std::string formOpenError(FormOpen r, const std::string &path)
{
    switch (r) {
    case FormOpen::Unreadable:
        return "The form file \"" + path + "\" could not be opened.";
    case FormOpen::NotAForm:
        return "The file \"" + path + "\" is not a form file that the studio can read.";
    default:
        return std::string();
    }
}

} // namespace studio
