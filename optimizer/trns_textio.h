/* trns_textio.h: small text helpers shared by the solution, directive and
 * state files: whole-file reading and writing, exact real numbers as
 * "0x" and the 16 hexadecimal digits of their bits, and a line scanner
 * that splits a text into lines and a line into blank-separated words. */
#ifndef TRNS_TEXTIO_H
#define TRNS_TEXTIO_H

#include "trns.h"

#include <string>
#include <vector>

/* Every file of a problem is read and written whole through these: the
 * caller's file access when set (TRNSsetfileio), else the file itself for
 * reading and a replacement through a new file beside it for writing.
 * 0 or TRNS_ERR_FILE with a message in *err. */
int trns_text_read(TRNSprob p, const std::string &path, std::string *text, std::string *err);
int trns_text_write(TRNSprob p, const std::string &path, const std::string &text,
                    std::string *err);

/* "0x" and 16 digits, most significant byte first. */
std::string trns_hex_double(double v);
/* The shortest decimal text that reads back as v (at most 17 digits). */
std::string trns_dec_double(double v);
/* A decimal number or a "0x" bit pattern making up the whole word. */
bool trns_parse_double(const std::string &word, double *v);
bool trns_parse_int(const std::string &word, int *v);

/* Lines of a text (line ends "\n" or "\r\n"); a zero byte is refused. */
bool trns_split_lines(const char *text, size_t len, std::vector<std::string> *lines);
std::vector<std::string> trns_split_words(const std::string &line);
/* The line without its first word and without a last word when dropLast:
 * the name part of " KW name value" lines; names may hold blanks. */
std::string trns_middle_words(const std::string &line, bool dropLast);

/* The readers of the solution and state files (trns_solfile.cpp,
 * trns_state.cpp): 0 or TRNS_ERR_FORMAT with *err; nothing is changed. */
int trns_parse_slx(TRNSprob p, const char *text, size_t len,
                   std::vector<double> *x, std::string *err);
std::string trns_format_slx(TRNSprob p, const double *x, bool hex);
int trns_check_state_text(const char *text, size_t len, std::string *err);

#endif
