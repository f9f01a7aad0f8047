/*
 * The form file: the XML document that describes one window of a GUI
 * application (the form), its controls (objects) and its named sets of
 * objects (groups). One reader and one writer, shared by the GUI-application
 * module (which opens forms for a model) and the IDE's studio (which designs
 * them), so that both always agree on the format.
 *
 * Files are declared and written in windows-1252; characters that code page
 * lacks are written as numeric character references, so every text written
 * reads back unchanged. The reader honours the file's declared encoding
 * (windows-1252, UTF-8, UTF-16, ISO-8859-1, US-ASCII) and hands out every
 * text as UTF-8, uncut.
 */
#ifndef TAD_FORMFILE_H
#define TAD_FORMFILE_H

#include <string>
#include <utility>
#include <vector>

namespace tadform {

/* One element of a parsed file: its attributes in document order. */
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Element> children;

    const std::string *attr(const char *n) const;
    std::vector<const Element *> all(const char *n) const;
};

enum ReadResult { ReadOk = 0, ReadCannotOpen = 1, ReadNotParsed = 2 };

/* Reads a form file. The file is opened for reading and writing (a
 * read-only or missing file gives ReadCannotOpen); a file that is not XML
 * or whose root is not "tad_head" gives ReadNotParsed. */
int readFile(const char *path, Element *root);
/* The same for the bytes of a file. */
int parseText(const std::string &bytes, Element *root);

/* Integer attribute: optional minus sign and decimal digits, fitting 32
 * bits. Absent or empty gives the default; *ok (when given) is cleared for
 * any other text. */
long long intAttr(const Element &e, const char *name, long long absent, bool *ok = nullptr);
/* Text attribute, "" when absent. */
std::string textAttr(const Element &e, const char *name);

/* Class names and the studio's class codes (1 BUTTON ... 16 TREE, 17
 * WINDOW, 13 the scroll bar with its vertical flag). */
const char *className(int code, bool vertical);
/* The inverse, compared with case; a name not in the table gives 0. */
int classCode(const std::string &name, bool *vertical);

/* The state words of the file. */
int objectState(bool visible, bool disabled, bool sorted);
/* visible and enabled: 1 on, 0 off, -1 not set */
int groupState(int visible, int enabled);

/* A form's width and height are its outer window's. The studio draws the
 * window's frame around the surface the controls sit on (the client area):
 * a border on every side and a caption strip below the top border. The
 * running window keeps at least that surface inside whatever frame the
 * desktop gives it, so that what the studio shows is what opens. */
const int kFrameBorder = 4, kFrameCaption = 26;
/* the client area of a form of the given outer size (never below 0) */
int surfaceWidth(int formWidth);
int surfaceHeight(int formHeight);

struct FormRecord {
    std::string name, title;
    int width = 0, height = 0, posx = 0, posy = 0;
};
struct ObjectRecord {
    int id = 0;
    std::string caption; /* the URL for a browser */
    int state = 0;
    std::string name;
    int width = 0, height = 0, posx = 0, posy = 0;
    int code = 0;
    bool vertical = false;
};
struct GroupRecord {
    int id = 0;
    std::string name;
    int state = 0;
    bool editorVisible = true;
    std::vector<std::string> members;
};
struct Document {
    FormRecord form;
    std::vector<ObjectRecord> objects;
    std::vector<GroupRecord> groups;
};

/* The complete file for a document, texts given in UTF-8, bytes in
 * windows-1252, one element a line ended by a line feed. */
std::string writeDocument(const Document &doc);
/* One attribute value as written between its quotes. */
std::string attrValue(const std::string &utf8);

} // namespace tadform

#endif
