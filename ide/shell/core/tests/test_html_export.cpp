// The HTML page of an editor's text: spans in the editor's colours, the
// reserved characters escaped, line ends as one line end, the title.
#include <gtest/gtest.h>

#include "html_export.h"

using namespace qen;

// Returns what stands between the end of the opening pre tag and "</pre>", so the expectations
// need neither the page head nor the tag's attributes. The page must contain both tags.
static std::string body(const std::string &page) {
  size_t a = page.find("<pre"), b = page.find("</pre>");
  // The search for '>' starts at the pre tag, so the tags of the page head are not matched.
  a = page.find('>', a) + 1;
  return page.substr(a, b - a);
}

TEST(HtmlExport, SpansInTheEditorsColours) {
  // maxtime is passed in as a library name; that is what gives it #008080 in the last case, while
  // v stays without a span.
  Lexer lx(vorlaLanguage("maxtime\n"));
  struct Case { const char *text, *want; } cases[] = {
      {"uses x", "<span style=\"color:#0000ff\">uses</span> x"},
      {"end-do", "<span style=\"color:#0000ff;font-weight:bold\">end-do</span>"},
      {"! a < b & c", "<span style=\"color:#008000\">! a &lt; b &amp; c</span>"},
      {"s := \"<q>\"", "s <span style=\"color:#800000\">:=</span> "
                       "<span style=\"color:#800080\">&quot;&lt;q&gt;&quot;</span>"},
      {"x\r\ny", "x\ny"},
      {"maxtime(v)", "<span style=\"color:#008080\">maxtime</span><span style=\"color:#800000\">(</span>v"
                     "<span style=\"color:#800000\">)</span>"},
  };
  for (const Case &c : cases) EXPECT_EQ(body(styledTextHtml(c.text, &lx, "t")), c.want) << c.text;
}

TEST(HtmlExport, PlainTextAndTitle) {
  // Without a lexer the text is still escaped but gets no spans.
  std::string page = styledTextHtml("model <m>", nullptr, "a&b.vrl");
  EXPECT_EQ(body(page), "model &lt;m&gt;");
  EXPECT_NE(page.find("<title>a&amp;b.vrl</title>"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"UTF-8\">"), std::string::npos);
  EXPECT_EQ(body(styledTextHtml("", nullptr, "e")), "");
}
