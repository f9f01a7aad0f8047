/*
 * Canvases on the virtual display: an off-screen canvas drawn by a model
 * and the same figures drawn by ImageMagick from the same coordinates
 * differ in few pixels (edges); texts are centred on their point; alpha
 * blends; the five file formats are what identify reads, with size and
 * alpha; a window canvas shows its drawing after the refresh; the polygon
 * checks give their messages.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "scenario.h"

namespace {

using scenario::sh;

class Canvas : public gentest::GenTest {
  protected:
    void SetUp() override
    {
        GenTest::SetUp();
        ASSERT_EQ(TRNMregstatdso("vltad", vltad_init), 0);
    }
    /* What a shell command prints, without the final line feed. */
    std::string output(const std::string &cmd)
    {
        std::string f = dir + "/cmd.txt";
        if (sh("{ " + cmd + "; } > '" + f + "' 2>&1") != 0)
            return "failed: " + cmd;
        std::string s = gentest::slurp(f);
        unlink(f.c_str());
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    }
    /* Pixels differing by more than the fuzz (a count). */
    long differ(const std::string &a, const std::string &b)
    {
        std::string o = output("compare -metric AE -fuzz 25% '" + a + "' '" + b + "' null:; true");
        return atol(o.c_str());
    }
};

/* The figures, each as the model draws it and as ImageMagick does. */
const char *const FIGURES =
    "TADcanvaserase(c, TAD_WHITE)\n"
    "TADcanvasdrawline(c, 10, 10, 190, 10, TAD_RED, 3)\n"
    "TADcanvasdrawbox(c, 20, 30, 60, 40, TAD_BLUE, TAD_YELLOW)\n"
    "TADcanvasdrawellipse(c, 100, 30, 80, 50, TAD_BLACK, TAD_GREEN)\n"
    "TADcanvasdrawpie(c, 20, 80, 60, 60, 0, 25, TAD_BLACK, TAD_RED)\n"
    "TADcanvasdrawarc(c, 100, 90, 40, 40, 50, 50, TAD_BLUE)\n"
    "X :: [150, 190, 170]\nY :: [140, 140, 100]\n"
    "TADcanvasdrawpolygon(c, X, Y, TAD_BLACK, TAD_BLUE)\n";
const char *const REFERENCE =
    "convert -size 200x150 xc:white -fill none "
    "-stroke red -strokewidth 3 -draw 'line 10,10 190,10' "
    "-stroke blue -strokewidth 1 -fill yellow -draw 'rectangle 20,30 80,70' "
    "-stroke black -fill lime -draw 'ellipse 140,55 40,25 0,360' "
    "-stroke none -fill red -draw \"path 'M 50,110 L 50,80 A 30,30 0 0,1 80,110 Z'\" "
    "-stroke black -fill none -draw 'arc 50,80 80,110 270,360' "
    "-stroke blue -fill none -draw 'arc 100,90 140,130 90,270' "
    "-stroke black -fill blue -draw 'polygon 150,140 190,140 170,100' ";

TEST_F(Canvas, OffscreenDrawingsMatchImageMagicksAndFilesHaveTheirFormats)
{
    std::string png = dir + "/figs.png", ref = dir + "/ref.png", blank = dir + "/blank.png";
    std::string src =
        std::string("model t\nuses \"vltad\"\nparameters\n D = \"\"\nend-parameters\n"
                    "declarations\n c, t, a, q: integer\n X, Y: array(1..3) of real\n"
                    " Z: array(1..2) of real\n Q: array({\"a\", \"b\", \"c\"}) of real\n"
                    "end-declarations\n"
                    "c := TADid\nt := TADid\na := TADid\nq := TADid\n"
                    "TADcreatecanvas(c, 200, 150)\n") +
        FIGURES +
        "TADsavescreenshot(c, D + \"/figs.png\")\n"
        "forall(e in [\"bmp\", \"gif\", \"JPG\", \"tiff\", \"jpeg\", \"tif\"])\n"
        " TADsavescreenshot(c, D + \"/figs.\" + e)\n"
        "TADsavescreenshot(c, \"\")\n"
        /* text centred on its point */
        "TADcreatecanvas(t, 200, 100)\nTADcanvaserase(t, TAD_WHITE)\n"
        "TADcanvasdrawtext(t, 100, 50, \"Centred\", TAD_BLACK, 20, TAD_DEFAULT, \"DejaVu Sans\")\n"
        "TADcanvasdrawtext(t, 190, 95, \"end\", TAD_BLACK, 10, TAD_RIGHT + TAD_BOTTOM, \"DejaVu Sans\")\n"
        "TADsavescreenshot(t, D + \"/text.png\")\n"
        /* alpha: a canvas never erased stays transparent; half alpha over it */
        "TADcreatecanvas(a, 40, 20)\n"
        "setparam(\"tad_transparency\", 128)\n"
        "TADcanvasdrawrectangle(a, 0, 0, 20, 20, TAD_RED)\n"
        "TADcanvasdrawchord(a, 0, 0, 40, 20, 0, 50, TAD_BLACK, TAD_BLACK)\n"
        "TADsavescreenshot(a, D + \"/alpha.png\")\n"
        /* a named image: the top-left 50 x 50 repeated at (100, 100) */
        "TADcreatecanvas(q, 160, 160)\nTADcanvaserase(q, TAD_WHITE)\n"
        "TADcanvasdrawellipse(q, 5, 5, 40, 30, TAD_BLACK, TAD_RED)\n"
        "TADcanvassaveimage(q, 0, 0, 50, 50, \"tl\")\n"
        "TADcanvasdrawimage(q, 100, 100, 50, 50, \"tadimg:tl\")\n"
        "TADcanvasdrawimage(q, 100, 0, \"tadimg:none\")\n"
        "TADsavescreenshot(q, D + \"/named.png\")\n"
        /* the polygon's checks */
        "Z :: [1, 2]\nforall(e in {\"a\", \"b\", \"c\"}) Q(e) := 1\n"
        "TADcanvasdrawpolygon(c, Z, Z, TAD_BLACK, TAD_BLUE)\n"
        "TADcanvasdrawpolygon(c, X, Q, TAD_BLACK, TAD_BLUE)\n"
        "TADcanvasdrawline(12345, 0, 0, 1, 1, TAD_RED)\n"
        "writeln(\"done\")\nend-model\n";
    gentest::Result r = run(src, ("D=" + dir).c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(r.err,
              "TAD Error: File name given to TADsavescreenshot is invalid.\n"
              "TAD Error: Coordinate arrays must have identical structure and size, greater than "
              "2.\n"
              "TAD Error: Coordinate arrays must be indexed by the same set(s).\n"
              "TAD Error: Could not find object with id=\"12345\".\n");
    sh("cp '" + png + "' '" + scenario::artifacts() + "/canvas-figures.png'");

    /* the figures: few pixels apart from ImageMagick's, many from a blank */
    ASSERT_EQ(sh(std::string(REFERENCE) + "'" + ref + "'"), 0);
    ASSERT_EQ(sh("convert -size 200x150 xc:white '" + blank + "'"), 0);
    sh("cp '" + ref + "' '" + scenario::artifacts() + "/canvas-reference.png'");
    long d = differ(png, ref), b = differ(blank, ref);
    EXPECT_LT(d, 400) << "pixels apart from the reference";
    EXPECT_GT(b, 4 * d + 1000) << "the blank is not told apart";

    /* the files: format, size and alpha as identify reads them */
    struct File {
        const char *name, *want;
    } files[] = {{"figs.png", "PNG 200x150 True"}, {"figs.bmp", "BMP3 200x150 False"},
                 {"figs.gif", "GIF 200x150 False"}, {"figs.JPG", "JPEG 200x150 False"},
                 {"figs.tiff", "TIFF 200x150 True"}};
    for (const File &f : files)
        EXPECT_EQ(output("identify -format '%m %wx%h %A' '" + dir + "/" + f.name + "'"), f.want)
            << f.name;
    for (const char *none : {"figs.jpeg", "figs.tif"})
        EXPECT_NE(access((dir + "/" + none).c_str(), F_OK), 0) << none << " written";

    /* the text's ink is centred on (100, 50); the right-bottom one ends
     * at (190, 95) */
    std::string box = output("convert '" + dir + "/text.png' -crop 200x80+0+0 +repage "
                             "-trim -format '%w %h %X %Y' info:");
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(sscanf(box.c_str(), "%d %d %d %d", &w, &h, &x, &y), 4) << box;
    EXPECT_LE(abs(x + w / 2 - 100), 3) << box;
    EXPECT_LE(abs(y + h / 2 - 50), 5) << box;
    std::string end = output("convert '" + dir + "/text.png' -crop 100x30+100+70 +repage "
                             "-trim -format '%w %h %X %Y' info:");
    ASSERT_EQ(sscanf(end.c_str(), "%d %d %d %d", &w, &h, &x, &y), 4) << end;
    EXPECT_LE(abs(100 + x + w - 190), 3) << end;
    EXPECT_LE(abs(70 + y + h - 95), 4) << end;

    /* the named image's copy equals its source; the rest stays white */
    std::string named = dir + "/named.png";
    EXPECT_EQ(differ(named + "[50x50+0+0]", named + "[50x50+100+100]"), 0);
    EXPECT_EQ(output("convert '" + named + "' -crop 50x50+100+0 +repage -format '%k' info:"), "1");

    /* alpha: half over transparent, nothing where the chord would be */
    EXPECT_EQ(output("convert '" + dir + "/alpha.png' -format "
                     "'%[fx:int(255*p{5,5}.a+0.5)] %[fx:int(255*p{5,5}.r+0.5)] "
                     "%[fx:int(255*p{30,5}.a+0.5)]' info:"),
              "128 255 0");
}

/* A window canvas shows its drawing once refreshed; the plain form draws
 * without anti-aliasing, like ImageMagick's +antialias. */
TEST_F(Canvas, WindowCanvasShowsItsDrawingAfterTheRefresh)
{
    std::string shot = dir + "/win.png", ref = dir + "/winref.png";
    std::string src = "model t\nuses \"vltad\"\nparameters\n D = \"\"\nend-parameters\n"
                      "declarations\n w, c: integer\nend-declarations\n"
                      "w := TADid\nc := TADid\n"
                      "TADcreatewindow(w, 40, 40, 300, 200, \"Vorla canvas\")\n"
                      "TADcreatecanvas(w, c, 10, 10, 200, 150)\n"
                      "TADwindowshow(w)\n"
                      "TADcanvaserase(c, TAD_WHITE)\n"
                      "TADcanvasdrawrectangle(c, 20, 30, 60, 40, TAD_BLUE)\n"
                      "TADcanvasdrawline(c, 10, 100, 190, 100, TAD_RED)\n"
                      "TADcanvasmap(c, 0, 0, 200, 150, 0, 15, 20, 0)\n"
                      "TADcanvasdrawrectangle(c, 15, 15, 2, -2, TAD_GREEN)\n"
                      "TADcanvasrefresh(c)\n"
                      "TADsavescreenshot(c, D + \"/win.png\")\n"
                      "TADsavescreenshot(c, D + \"/win.jpeg\")\n"
                      "TADwindowhide(w)\n"
                      "writeln(\"done\")\nend-model\n";
    gentest::Result r = run(src, ("D=" + dir).c_str());
    ASSERT_EQ(r.rc, 0) << r.msgs;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "done\n");
    EXPECT_EQ(r.err,
              "TAD Error: File given to TADsavescreenshot must have a valid image extension.\n");
    sh("cp '" + shot + "' '" + scenario::artifacts() + "/canvas-window.png'");
    /* the mapped rectangle: user (15, 15) is pixel (150, 0), 2 x -2 is 20 x 20 */
    ASSERT_EQ(sh("convert -size 200x150 xc:white +antialias -stroke none -fill blue "
                 "-draw 'rectangle 20,30 79,69' -fill lime -draw 'rectangle 150,0 169,19' "
                 "-stroke red -strokewidth 1 -draw 'line 10,100 189,100' '" +
                 ref + "'"),
              0);
    EXPECT_EQ(output("identify -format '%wx%h' '" + shot + "'"), "200x150");
    EXPECT_LT(differ(shot, ref), 250);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
