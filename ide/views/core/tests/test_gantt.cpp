/*
** The Gantt chart's data path on a scripted schedule: the scheduling data
** and resource profiles, the time steps, the bars, the hover rules and the
** HTML descriptions (names escaped), and the scheduling dashboard's
** options, row heights and scroll ranges.
*/
#include <gtest/gtest.h>

#include "gantt.h"
#include "sched_dashboard.h"
#include "sched_module.h"

namespace qen {
namespace {

using testing_sched::Schedule;

TEST(Gantt, ScheduleDataAndResourceProfiles) {
  Schedule src = Schedule::sample();
  auto d = readSchedule(src, 77, 2);
  ASSERT_EQ(d->taskCount(), 3);
  ASSERT_EQ(d->resourceCount(), 2);
  EXPECT_EQ(d->nodes, 77);
  EXPECT_EQ(d->solutions, 2);
  EXPECT_EQ(d->earliestStart, 0);
  EXPECT_EQ(d->latestEnd, 30);
  EXPECT_EQ(d->span, 30);
  EXPECT_FALSE(d->borrowed);
  EXPECT_EQ(d->tasks[2]->linked, (std::vector<int>{0, 1}));
  const CpResource &steel = *d->resources[0], &crane = *d->resources[1];
  /* consumed and produced at the start only */
  EXPECT_EQ(steel.profiles[0][0], 3);
  EXPECT_EQ(steel.profiles[0][1], 0);
  EXPECT_EQ(steel.profiles[2][10], 4);
  EXPECT_EQ(steel.maxima[0], 3);
  EXPECT_EQ(steel.maxima[2], 4);
  /* required while running, end excluded: 2 on [0,10), 1 on [10,25) */
  EXPECT_EQ(crane.profiles[1][0], 2);
  EXPECT_EQ(crane.profiles[1][9], 2);
  EXPECT_EQ(crane.profiles[1][10], 1);
  EXPECT_EQ(crane.profiles[1][24], 1);
  EXPECT_EQ(crane.profiles[1][25], 0);
  EXPECT_EQ(crane.maxima[1], 2);
  /* provided from the start minimum to the end maximum */
  EXPECT_EQ(crane.profiles[3][12], 5);
  EXPECT_EQ(crane.profiles[3][29], 5);
  EXPECT_EQ(crane.profiles[3][30], 0);
}

TEST(Gantt, ZeroLengthAndOutOfRangeTasksAndNoTasks) {
  Schedule src;
  src.resources = {"r"};
  src.tasks = {{"zero", {5, 5, 5, 5, 0, 0}, {}, {{0, 1, 0, 1, 0, 1, 0, 1}}},
               {"late", {20000, 20000, 20010, 20010, 0, 0}, {}, {{0, 1, 0, 1, 0, 0, 0, 0}}},
               {"early", {-5, -5, 2, 2, 0, 0}, {}, {{0, 0, 0, 1, 0, 0, 0, 0}}}};
  auto d = readSchedule(src, 0, 0);
  const CpResource &r = *d->resources[0];
  EXPECT_EQ(r.profiles[0][5], 1);  /* consumed at the start */
  EXPECT_EQ(r.profiles[2][5], 1);  /* produced at the start */
  EXPECT_EQ(r.profiles[1][5], 0);  /* nothing required over an empty span */
  EXPECT_EQ(r.profiles[3][5], 0);
  EXPECT_EQ(r.profiles[1][0], 1);  /* "early" counts from slot 0 */
  EXPECT_EQ(r.profiles[1][1], 1);
  EXPECT_EQ(r.profiles[1][2], 0);
  Schedule none;
  auto e = readSchedule(none, 0, 0);
  EXPECT_EQ(e->earliestStart, 2000000000);
  EXPECT_EQ(e->latestEnd, -2000000000);
  SchedDashboard dash;
  dash.chart.data = std::move(e);
  dash.chartClientWidth = 500;
  dash.recomputeScale();           /* no division by a negative span */
  EXPECT_EQ(dash.chart.scale, 1.0);
}

TEST(Gantt, ALongScheduleAtASmallScaleDrawsABoundedPicture) {
  Schedule src = Schedule::sample();
  src.tasks[1].attr[3] = src.tasks[1].attr[2] = 2000000000;
  GanttChart chart;
  chart.data = readSchedule(src, 0, 0);
  chart.scale = 600.0 / 2000000000;
  auto shapes = chart.paint(700, 400);
  /* no grid line closer than a pixel; the profiles at most one line per
     time slot, profile and resource */
  EXPECT_LT(shapes.size(), 2u * 4u * 10001u + 2000u);
  /* at one pixel a unit: the grid and the profiles only inside the
     client area (a few lines per pixel column) */
  chart.scale = 1;
  shapes = chart.paint(700, 400);
  EXPECT_LT(shapes.size(), 16u * 700u);
}

TEST(Gantt, TimeSteps) {
  const struct {
    double scale;
    int step;
  } cases[] = {{0.5, 20}, {1, 10}, {2, 5}, {100, 1}, {0.01, 1000}, {0.0001, 60001}};
  for (auto c : cases) EXPECT_EQ(ganttTimeStep(c.scale), c.step) << c.scale;
}

TEST(Gantt, BarsAndTheirShapes) {
  Schedule src = Schedule::sample();
  GanttChart chart;
  chart.data = readSchedule(src, 0, 0);
  chart.scale = 10;
  chart.taskHeight = 20;
  auto shapes = chart.paint(600, 400);
  auto fills = [&](uint32_t colour) {
    std::vector<GanttShape> out;
    for (auto &s : shapes)
      if (s.kind == GanttShape::Fill && s.colour == colour) out.push_back(s);
    return out;
  };
  auto blue = fills(0x0000FF);
  ASSERT_EQ(blue.size(), 2u);       /* the fixed tasks */
  EXPECT_EQ(blue[0].x1, 50);
  EXPECT_EQ(blue[0].x2, 150);
  EXPECT_EQ(blue[0].y1, 100 + 4);   /* a fifth of the row */
  EXPECT_EQ(blue[0].y2, 100 + 16);
  auto thin = fills(0x00B400);
  ASSERT_EQ(thin.size(), 1u);       /* the open task's thin bar */
  EXPECT_EQ(thin[0].y1, 140 + 8);
  EXPECT_EQ(fills(0xFF0000).size(), 2u); /* its red end markers */
  EXPECT_EQ(chart.scheduleRight, 350);
  /* a zero-length fixed task is one pixel wide; a row above splitY is
     neither drawn nor named */
  src.tasks[0].attr[2] = src.tasks[0].attr[3] = 0;
  chart.data = readSchedule(src, 0, 0);
  chart.taskOrigin = 80;            /* row 0 at 80, above splitY 100 */
  shapes = chart.paint(600, 400);
  blue = fills(0x0000FF);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_EQ(blue[0].y1, 100 + 4);
  chart.taskOrigin = 100;
  shapes = chart.paint(600, 400);
  blue = fills(0x0000FF);
  ASSERT_EQ(blue.size(), 2u);
  EXPECT_EQ(blue[0].x2 - blue[0].x1, 1);
  int names = 0;
  for (auto &s : shapes)
    if (s.kind == GanttShape::Text && s.text == "cut<1>") ++names;
  EXPECT_EQ(names, 1);
}

TEST(Gantt, HoverOverTheResourcesListsTheRunningTasks) {
  Schedule src = Schedule::sample();
  GanttChart chart;
  chart.data = readSchedule(src, 0, 0);
  chart.popUpDescriptions = true;
  /* t = 14: "weld" and "paint" run */
  auto h = chart.mouseMove(chart.timeX(14), 50);
  ASSERT_EQ(h.popup, GanttChart::Hover::Time);
  EXPECT_EQ(h.title, "Time moment 14");
  EXPECT_NE(h.html.find("<b>Tasks in progress: </b><b>weld</b>, <b>paint</b><br><br>"), std::string::npos);
  EXPECT_NE(h.html.find("<tr><td>crane</td><td bgcolor=\"00bb00\">0</td><td bgcolor=\"ff4444\">0</td>"
                        "<td bgcolor=\"8888ff\">5<br>paint: 5</td><td bgcolor=\"ff00ff\">1<br>weld: 1</td></tr>"),
            std::string::npos)
      << h.html;
  /* both bars light blue while the mouse is over the resources at 14 */
  int light = 0;
  for (auto &s : chart.paint(600, 400))
    if (s.kind == GanttShape::Fill && s.colour == 0x64C8FF) ++light;
  EXPECT_EQ(light, 1); /* the open task is a thin bar, never light */
  /* over a task row: its description, once */
  h = chart.mouseMove(100, 100 + 14 + 3);
  ASSERT_EQ(h.popup, GanttChart::Hover::Task);
  EXPECT_EQ(chart.hoveredTask, 1);
  EXPECT_EQ(chart.mouseMove(101, 100 + 14 + 4).popup, GanttChart::Hover::None);
  /* above the first row no task is hovered (a floor, not a truncation) */
  chart.taskOrigin = 120;
  chart.splitY = 100;
  EXPECT_EQ(chart.taskAt(110), -1);
}

TEST(Gantt, DescriptionsEscapeNames) {
  Schedule src = Schedule::sample();
  GanttChart chart;
  chart.data = readSchedule(src, 0, 0);
  std::string d = chart.taskDescription(0);
  EXPECT_NE(d.find("<b>Task cut&lt;1&gt;</b><br><br>\r\n"), std::string::npos);
  EXPECT_NE(d.find("<td><b>Start:&nbsp;&nbsp;</b></td><td>0</td></tr><tr><td><b>End:&nbsp;&nbsp;</b></td><td>10</td>"
                   "</tr><tr><td><b>Duration:&nbsp;&nbsp;</b></td><td>10</td></tr></table><br>\r\n"),
            std::string::npos);
  EXPECT_NE(d.find("<tr><td>steel &amp; co</td><td bgcolor=\"00bb00\">0</td><td bgcolor=\"ff4444\">3</td>"),
            std::string::npos);
  EXPECT_EQ(d.find("<1>"), std::string::npos);
  std::string open = chart.taskDescription(2);
  EXPECT_NE(open.find("<td>[12,15]</td>"), std::string::npos);
  EXPECT_NE(open.find("<td>[20,30]</td></tr></table>"), std::string::npos);
  EXPECT_EQ(open.find("Duration"), std::string::npos);
  std::string t0 = chart.timeDescription(0);
  EXPECT_NE(t0.find("<b>cut&lt;1&gt;</b><br><br>"), std::string::npos);
  EXPECT_NE(t0.find("<td bgcolor=\"ff4444\">3<br>cut&lt;1&gt;: 3</td>"), std::string::npos);
  EXPECT_EQ(htmlEscape("a<b>&\"'"), "a&lt;b&gt;&amp;&quot;&#39;");
}

TEST(SchedDashboard, OptionsHeightsAndScrollRanges) {
  SchedDashboard dash;
  dash.setPauseOnNode(true);
  EXPECT_TRUE(dash.updateOnNode);
  EXPECT_FALSE(dash.updateOnNodeEnabled);
  dash.setPauseOnNode(false);
  EXPECT_TRUE(dash.updateOnNode);   /* left checked */
  EXPECT_TRUE(dash.updateOnNodeEnabled);

  for (auto rc : {std::make_pair(1, 80), std::make_pair(5, 16), std::make_pair(3, 20)}) {
    Schedule src = Schedule::sample();
    src.resources.assign(rc.first, "r");
    SchedDashboard d;
    d.reload(src, 0, 0);
    EXPECT_TRUE(d.showStatus());
    EXPECT_EQ(d.chart.resourceHeight, rc.second) << rc.first;
    EXPECT_EQ(d.heightSlider, rc.second);
    EXPECT_EQ(d.taskText, "3");
    EXPECT_EQ(d.spanText, "30");
  }
  Schedule src = Schedule::sample();
  dash.reload(src, 5, 1);
  dash.toggleShown(true);           /* the menu command hides it */
  EXPECT_FALSE(dash.showStatus());
  EXPECT_FALSE(dash.showStatus());
  dash.toggleShown(false);
  EXPECT_TRUE(dash.showStatus());
  dash.layout(720, 550, 180);
  EXPECT_EQ(dash.chartRect.w, 720 - 20 - 180);
  EXPECT_EQ(dash.timeBar.maximum, 1 + 29);
  EXPECT_TRUE(dash.timeBar.shown);
  EXPECT_FALSE(dash.taskBar.shown); /* three rows fit */
  dash.timeSliderMoved(2);
  EXPECT_DOUBLE_EQ(dash.chart.scale, (520.0 - 50 - 15) / 30 * 2);
  dash.scrollTime(3);
  EXPECT_EQ(dash.timeBar.position, 1);
  dash.scrollTime(5);
  EXPECT_EQ(dash.timeBar.position, 30);
  dash.selectHeightChoice("Task height");
  EXPECT_EQ(dash.heightMax, 50);
  dash.heightSliderDragged(30);
  EXPECT_EQ(dash.chart.taskHeight, 30);
  dash.clearStatistics();
  EXPECT_EQ(dash.taskText, "-");
  EXPECT_FALSE(dash.chart.data);
}

} // namespace
} // namespace qen
