/* nl_input.cpp: the input window of the .nl reader and its tokenizers.
 * The file is read in blocks of 1000 bytes; the tokenizers take it byte by
 * byte. In a text file numbers are decimal texts; in the segments of a
 * binary file an integer is 4 bytes and a double 8, as stored. */
#include "nlread.h"

#include <cstdlib>
#include <cstring>

static bool nl_fill(slp_nl_input *in) {
  if (in->pos < in->fill) return true;
  if (!in->f || in->failed) return false;
  size_t n = fread(in->buf, 1, sizeof in->buf, in->f);
  if (n == 0 && ferror(in->f)) in->failed = true;
  in->pos = 0;
  in->fill = (int)n;
  return n > 0;
}

bool slp_nl_peek(slp_nl_input *in, int *c) {
  if (!nl_fill(in)) return false;
  *c = in->buf[in->pos];
  return true;
}

bool slp_nl_get(slp_nl_input *in, int *c) {
  if (!slp_nl_peek(in, c)) return false;
  ++in->pos;
  return true;
}

static bool nl_blank(int c) { return c == ' ' || c == '\t'; }
static bool nl_eol(int c) { return c == '\r' || c == '\n'; }

static void nl_skip_blanks(slp_nl_input *in) {
  int c;
  while (slp_nl_peek(in, &c) && nl_blank(c)) ++in->pos;
}

void slp_nl_skip_space(slp_nl_input *in) {
  if (in->binary) return;
  int c;
  while (slp_nl_peek(in, &c) && (nl_blank(c) || nl_eol(c))) ++in->pos;
}

static int nl_read_bytes(slp_nl_input *in, void *out, int n) {
  unsigned char *o = (unsigned char *)out;
  for (int i = 0; i < n; ++i) {
    int c;
    if (!slp_nl_get(in, &c)) return 1;
    o[i] = (unsigned char)c;
  }
  return 0;
}

/* The characters of a text number up to its end (blank, tab, line end);
 * 1 when the data end before that or the text is longer than 249. */
static int nl_number_text(slp_nl_input *in, char *text, int *len) {
  nl_skip_blanks(in);
  int n = 0, c;
  for (;;) {
    if (!slp_nl_peek(in, &c)) return 1;
    if (nl_blank(c) || nl_eol(c)) break;
    if (n == 249) return 2;
    text[n++] = (char)c;
    ++in->pos;
  }
  text[n] = 0;
  *len = n;
  return 0;
}

int slp_nl_read_int(TSLPprob p, slp_nl_input *in, int *v) {
  if (in->binary) {
    int32_t x;
    if (nl_read_bytes(in, &x, 4)) return 1;
    *v = x;
    return 0;
  }
  char text[256];
  int len = 0;
  int rc = nl_number_text(in, text, &len);
  if (rc == 1) return 1;
  if (rc == 2) {
    ts_printf(p, "1Integer value is too large\n");
    return 1;
  }
  if (len == 0 || strspn(text, "0123456789") != (size_t)len) {
    ts_printf(p, "1Integer value expected\n");
    return 1;
  }
  long long x = 0;
  for (int i = 0; i < len; ++i) {
    x = x * 10 + (text[i] - '0');
    if (x > 0x7fffffff) {
      ts_printf(p, "1Integer value is too large\n");
      return 1;
    }
  }
  *v = (int)x;
  return 0;
}

int slp_nl_read_short(slp_nl_input *in, int *v) {
  int16_t x;
  if (nl_read_bytes(in, &x, 2)) return 1;
  *v = x;
  return 0;
}

/* Digits, one point (not first), signs first or right after an exponent
 * letter (at most two), at most one exponent letter among e E g G. */
static bool nl_double_form(const char *t, int len) {
  int points = 0, exps = 0, signs = 0;
  for (int i = 0; i < len; ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.') {
      if (i == 0 || ++points > 1) return false;
    } else if (c == 'e' || c == 'E' || c == 'g' || c == 'G') {
      if (++exps > 1) return false;
    } else if (c == '+' || c == '-') {
      bool after_exp = i > 0 && strchr("eEgG", t[i - 1]);
      if ((i != 0 && !after_exp) || ++signs > 2) return false;
    } else {
      return false;
    }
  }
  return len > 0;
}

int slp_nl_read_double(TSLPprob p, slp_nl_input *in, double *v) {
  if (in->binary) return nl_read_bytes(in, v, 8);
  char text[256];
  int len = 0;
  int rc = nl_number_text(in, text, &len);
  if (rc == 1) return 1;
  if (rc == 2) {
    ts_printf(p, "1Double value is too large\n");
    return 1;
  }
  if (!nl_double_form(text, len)) {
    ts_printf(p, "1Double value format error\n");
    return 1;
  }
  for (int i = 0; i < len; ++i)
    if (text[i] == 'g' || text[i] == 'G') text[i] = 0;   /* the conversion stops there */
  *v = strtod(text, nullptr);
  return 0;
}

int slp_nl_read_char(TSLPprob p, slp_nl_input *in, int *c) {
  if (!in->binary) {
    nl_skip_blanks(in);
    if (slp_nl_peek(in, c) && nl_eol(*c)) {
      ts_printf(p, "1Unexpected end of line\n");
      return 1;
    }
  }
  return slp_nl_get(in, c) ? 0 : 1;
}

int slp_nl_skip_line(slp_nl_input *in) {
  if (in->binary) return 0;
  int c;
  while (slp_nl_peek(in, &c) && !nl_eol(c)) ++in->pos;
  while (slp_nl_peek(in, &c) && nl_eol(c)) ++in->pos;
  return 0;
}

int slp_nl_read_optional_int(TSLPprob p, slp_nl_input *in, int *v, bool *present) {
  *present = false;
  if (!in->binary) {
    nl_skip_blanks(in);
    int c;
    if (!slp_nl_peek(in, &c) || nl_eol(c) || c == '#') return 0;
  }
  *present = true;
  return slp_nl_read_int(p, in, v);
}

bool slp_nl_at_end(slp_nl_input *in) {
  slp_nl_skip_space(in);
  int c;
  return !slp_nl_peek(in, &c);
}
