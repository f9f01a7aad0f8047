/*
 * vltad_screenshot: the commands of a window's own menu. Every window
 * carries, beside Close, the commands "Save screenshot" (a save-file
 * dialog, asked again until an image is saved or the user cancels) and
 * "Print screenshot" (the window's image on a printer the user chooses),
 * and the image encoders are found by MIME type for them and for the
 * screenshots of the language functions.
 */
#include <ctype.h>

#include "vltad.h"

enum { CMD_PRINT = 101, CMD_SAVE = 102, CMD_CLOSE = 0xF060 };

std::vector<std::pair<int, std::string>> tad_sysmenu()
{
    return {{CMD_CLOSE, "&Close"},
            {0, ""},
            {0, ""},
            {-100, "            Additional options:"},
            {0, ""},
            {CMD_SAVE, "Sa&ve screenshot..."},
            {CMD_PRINT, "&Print screenshot..."}};
}

int tad_findencoder(const std::string &mime) { return tk_image_encoder(mime); }

static const char *const FILTER =
    "Common image files (*.bmp;*.gif;*.jpg;*.png;*.tiff)|*.bmp;*.gif;*.jpg;*.png;*.tiff|"
    "BMP files (*.bmp)|*.bmp|GIF files (*.gif)|*.gif|JPG files (*.jpg)|*.jpg|"
    "PNG files (*.png)|*.png|TIFF files (*.tiff)|*.tiff|All Files (*.*)|*.*||";

static const struct {
    const char *ext, *mime;
} types[] = {{"bmp", "image/bmp"},
             {"gif", "image/gif"},
             {"jpg", "image/jpeg"},
             {"png", "image/png"},
             {"tiff", "image/tiff"}};

/* The extension of the path's file name in lower case, "" for none. */
static std::string extension_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string e = path.substr(dot + 1);
    for (char &c : e)
        c = (char)tolower((unsigned char)c);
    return e;
}

/* The MIME type for the chosen path and filter; a path without an
 * extension takes the filter's, which is appended. "" for none. */
static std::string mime_of(std::string *path, int filter)
{
    std::string ext = extension_of(*path);
    if (ext.empty()) {
        if (filter < 2 || filter > 6)
            return "";
        *path += std::string(".") + types[filter - 2].ext;
        return types[filter - 2].mime;
    }
    for (const auto &t : types)
        if (ext == t.ext)
            return t.mime;
    return "";
}

static void save_screenshot(CXMLDialog *d)
{
    CGUIContext *gui = d->gui;
    int id = d->obj->id;
    unsigned long me = d->serial;
    /* the dialogs run the toolkit's loop, whose events may hide the
     * window */
    while (tad_still_open(gui, id, me) && d->win) {
        std::string path;
        int filter = 0;
        bool chosen = tk_choose_savefile(d->win, FILTER, &path, &filter);
        if (!chosen || !tad_still_open(gui, id, me) || !d->win)
            return;
        std::string mime = mime_of(&path, filter);
        if (mime.empty()) {
            tk_message(d->win,
                       "Unknown image format selected. Please choose from: BMP, GIF, JPG, PNG, "
                       "TIFF.");
            continue;
        }
        int encoder = tad_findencoder(mime);
        if (encoder < 0) {
            tk_message(d->win, "Could not access image encoder.");
            continue;
        }
        tk_image *img = tk_window_snapshot(d->win);
        bool saved = img && tk_image_save(img, path, encoder);
        tk_image_delete(img);
        if (saved)
            return;
        tk_message(d->win, "Could NOT save image!");
    }
}

static void print_screenshot(CXMLDialog *d)
{
    tk_image *img = tk_window_snapshot(d->win);
    if (img)
        tk_image_print(d->win, img, "vltad");
    tk_image_delete(img);
}

void CXMLDialog::tk_syscommand(int cmd)
{
    if (!win)
        return;
    if (cmd == CMD_CLOSE)
        tk_closerequest();
    else if (cmd == CMD_SAVE)
        save_screenshot(this);
    else if (cmd == CMD_PRINT)
        print_screenshot(this);
}
