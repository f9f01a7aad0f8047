/*
 * tk_wx_stop: the run's stop request while the model waits in the toolkit,
 * in the direct mode (the model's thread runs the toolkit, as under the
 * `vorla` command). A stop request (a signal to `vorla`) only marks the
 * run; the model sees it at its next instruction, which never comes while
 * it waits in a modal loop, a wait for events, a chooser, a menu or a
 * message box. A source of the toolkit's main context therefore wakes
 * every 100 ms and asks the module whether the run was asked to stop; when
 * it was, the module ends its modal loops and the toolkit's own dialogs
 * and menus are cancelled, so that every wait returns and the run ends.
 */
#include <wx/wx.h>
#include <wx/dialog.h>

#include <gtk/gtk.h>

#include "tk.h"
#include "tk_wxshared.h"

namespace {

bool (*stop_probe)() = nullptr;

/* The dialogs of wx (the file choosers among them) end as cancelled; the
 * message boxes and other GTK dialogs that run their own loop get the
 * Cancel response; popup menus are cancelled. */
void cancel_dialogs_and_menus()
{
    for (wxWindow *w : wxTopLevelWindows)
        if (wxDialog *d = wxDynamicCast(w, wxDialog))
            if (d->IsModal())
                d->EndModal(wxID_CANCEL);
    GList *tops = gtk_window_list_toplevels();
    for (GList *l = tops; l; l = l->next) {
        GtkWidget *w = GTK_WIDGET(l->data);
        if (!gtk_widget_get_visible(w))
            continue;
        if (GTK_IS_DIALOG(w)) {
            gtk_dialog_response(GTK_DIALOG(w), GTK_RESPONSE_CANCEL);
            continue;
        }
        GtkWidget *child = gtk_bin_get_child(GTK_BIN(w));
        if (child && GTK_IS_MENU_SHELL(child))
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
    g_list_free(tops);
}

gboolean watch_prepare(GSource *, gint *timeout)
{
    *timeout = 100;
    return FALSE;
}

/* Ready once, when the module has just seen the stop request. */
gboolean watch_check(GSource *) { return stop_probe && stop_probe(); }

gboolean watch_dispatch(GSource *, GSourceFunc, gpointer)
{
    cancel_dialogs_and_menus();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs watch_funcs = {watch_prepare, watch_check, watch_dispatch, nullptr, nullptr, nullptr};

} // namespace

void tk_watch_stop(bool (*probe)()) { stop_probe = probe; }

void tk_wx_start_stop_watch()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    GSource *s = g_source_new(&watch_funcs, sizeof(GSource));
    g_source_attach(s, g_main_context_default());
    g_source_unref(s);
}
