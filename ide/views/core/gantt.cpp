/*
** The scheduling data of a CP solution and the Gantt chart drawn from it.
*/
#include "gantt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>

namespace qen {
namespace {

constexpr uint32_t rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

const uint32_t kConsumed = rgb(255, 68, 68), kRequired = rgb(255, 0, 255), kProduced = rgb(0, 187, 0),
               kProvided = rgb(136, 136, 255), kRed = rgb(255, 0, 0), kBlack = 0,
               kGrey = rgb(160, 160, 160), kGreen = rgb(0, 200, 0), kLightGreen = rgb(205, 255, 205),
               kVeryLightGreen = rgb(225, 255, 225), kWhite = rgb(255, 255, 255);

std::string printf1(const char *f, int v) {
  char b[64];
  snprintf(b, sizeof b, f, v);
  return b;
}

const char *const kHeader =
    "<html><head><STYLE>\r\nbody {font-size: 9pt; font-family: Arial}\r\ntd {font-size: 9pt; font-family: "
    "Arial; text-align: right;}\r\nth {font-size: 9pt; font-family: Arial}\r\n</STYLE></head><body "
    "leftmargin=\"0\" topmargin=\"0\" >";

bool inSlots(long long t) { return t >= 0 && t < kProfileSlots; }

} // namespace

std::string htmlEscape(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&#39;"; break;
    default: out += c;
    }
  }
  return out;
}

int ganttTimeStep(double scale) {
  static const int steps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
  double q = scale > 0 ? std::floor(6 / scale) + 1 : 1e9;
  if (q > 10000) return q > INT_MAX ? INT_MAX : static_cast<int>(q);
  for (int s : steps)
    if (s >= q) return s;
  return 10000;
}

std::unique_ptr<SchedulingData> readSchedule(CpScheduleSource &src, int nodes, int solutions) {
  auto d = std::make_unique<SchedulingData>();
  d->nodes = nodes;
  d->solutions = solutions;
  int nt = std::max(0, src.taskCount()), nr = std::max(0, src.resourceCount());
  std::vector<void *> resHandles;
  void *r = src.firstResource();
  for (int i = 0; i < nr && r; ++i, r = src.nextResource(r)) {
    auto res = std::make_unique<CpResource>();
    res->index = i;
    res->name = src.name(r);
    for (auto &p : res->profiles) p.assign(kProfileSlots, 0);
    d->resources.push_back(std::move(res));
    resHandles.push_back(r);
  }
  std::map<void *, int> byHandle;
  void *t = src.firstTask();
  for (int i = 0; i < nt && t; ++i, t = src.nextTask(t)) {
    auto task = std::make_unique<CpTask>();
    task->index = i;
    task->name = src.name(t);
    task->handle = t;
    byHandle.emplace(t, i);
    d->tasks.push_back(std::move(task));
  }
  const int nres = d->resourceCount();
  for (auto &task : d->tasks) {
    int a[6] = {0, 0, 0, 0, 0, 0};
    src.taskAttributes(task->handle, a);
    task->startMin = a[0];
    task->startMax = a[1];
    task->endMin = a[2];
    task->endMax = a[3];
    task->extra1 = a[4];
    task->extra2 = a[5];
    d->earliestStart = std::min(d->earliestStart, task->startMin);
    d->latestEnd = std::max(d->latestEnd, task->endMax);
    for (auto &v : task->perResource) v.assign(nres, 0);
    /* at most one link per task: a module that cycles its list ends here */
    int guard = 0;
    for (void *l = src.firstLinkedTask(task->handle); l && guard <= nt; l = src.nextLinkedTask(task->handle, l), ++guard) {
      auto it = byHandle.find(l);
      if (it != byHandle.end()) task->linked.push_back(it->second);
    }
    const long long start = task->startMin, end = task->endMax;
    for (int ri = 0; ri < nres; ++ri) {
      int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      src.taskResourceValues(task->handle, resHandles[ri], v);
      for (int k = 0; k < 8; ++k) task->perResource[k][ri] = v[k];
      CpResource &res = *d->resources[ri];
      auto atStart = [&](int amount, int profile) {
        if (amount <= 0 || !inSlots(start)) return;
        int &slot = res.profiles[profile][start];
        slot += amount;
        res.maxima[profile] = std::max(res.maxima[profile], slot);
      };
      auto whileRunning = [&](int amount, int profile) {
        if (amount <= 0) return;
        for (long long x = std::max(0LL, start); x < end && x < kProfileSlots; ++x) {
          int &slot = res.profiles[profile][x];
          slot += amount;
          res.maxima[profile] = std::max(res.maxima[profile], slot);
        }
      };
      atStart(v[1], 0);
      atStart(v[5], 2);
      whileRunning(v[3], 1);
      whileRunning(v[7], 3);
    }
  }
  d->span = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX,
      static_cast<long long>(d->latestEnd) - d->earliestStart)));
  d->borrowed = false;
  return d;
}

void GanttChart::clearData() {
  data.reset();
  hoveredTask = -1;
}

int GanttChart::taskAt(int y) const {
  if (!data || taskHeight <= 0) return -1;
  int off = y - taskOrigin;
  if (off < 0) return -1;
  int i = off / taskHeight;
  return i < data->taskCount() ? i : -1;
}

std::vector<GanttShape> GanttChart::paint(int w, int h) {
  std::vector<GanttShape> out;
  auto shape = [&](GanttShape::Kind kind, GanttShape::Clip clip, int x1, int y1, int x2, int y2,
                   uint32_t c) {
    GanttShape s;
    s.kind = kind;
    s.clip = clip;
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    s.colour = c;
    out.push_back(s);
  };
  auto line = [&](GanttShape::Clip clip, int x1, int y1, int x2, int y2, uint32_t c) {
    shape(GanttShape::Line, clip, x1, y1, x2, y2, c);
  };
  auto fill = [&](GanttShape::Clip clip, int x1, int y1, int x2, int y2, uint32_t c) {
    shape(GanttShape::Fill, clip, x1, y1, x2, y2, c);
  };
  auto text = [&](GanttShape::Clip clip, int x, int y, const std::string &t, int size, uint32_t c, bool centred) {
    GanttShape s;
    s.kind = GanttShape::Text;
    s.clip = clip;
    s.x1 = x;
    s.y1 = y;
    s.text = t;
    s.fontSize = size;
    s.colour = c;
    s.centred = centred;
    out.push_back(s);
  };
  fill(GanttShape::Client, 0, 0, w, h, kWhite);
  if (!data) return out;
  const SchedulingData &d = *data;
  const int nt = d.taskCount(), nr = d.resourceCount();
  scheduleRight = 0;
  for (const auto &t : d.tasks) scheduleRight = std::max(scheduleRight, timeX(t->endMax));
  tasksBottom = nt * taskHeight + taskOrigin;
  /* the times whose x lies in the client area */
  long long tFirst = 0, tLast = d.latestEnd;
  if (scale > 0) {
    tFirst = std::max(0LL, static_cast<long long>(std::floor((0 - timeOrigin) / scale)));
    tLast = std::min<long long>(tLast, static_cast<long long>(std::ceil((w - timeOrigin) / scale)));
  }
  auto verticals = [&](GanttShape::Clip clip, int y1, int y2) {
    for (int pass = 0; pass < 2; ++pass) {
      int every = pass == 0 ? 5 : 10;
      /* lines closer than a pixel would only fill the area (and a long
         schedule at a small scale would take millions of them) */
      if (every * scale < 1) continue;
      for (long long t = (tFirst + every - 1) / every * every; t <= tLast; t += every)
        line(clip, timeX(static_cast<int>(t)), y1, timeX(static_cast<int>(t)), y2,
             pass == 0 ? kVeryLightGreen : kLightGreen);
    }
  };
  /* 1. the task area's grid */
  verticals(GanttShape::TaskRight, splitY, tasksBottom);
  for (int i = 0; i <= nt; ++i) {
    int y = i * taskHeight + taskOrigin;
    if (y > h) break;
    if (y >= splitY) line(GanttShape::TaskFull, 0, y, scheduleRight, y, kLightGreen);
  }
  /* 2. the resource area's grid */
  verticals(GanttShape::ResourceRightAboveAxis, 0, splitY);
  for (int i = 0; i <= nr; ++i) {
    int y = i * resourceHeight + resourceOrigin;
    if (y >= 0 && y <= splitY) line(GanttShape::ResourceArea, 0, y, w, y, kGrey);
  }
  /* 3. the axis lines */
  line(GanttShape::Client, timeOrigin, 0, timeOrigin, tasksBottom, kGreen);
  line(GanttShape::Client, scheduleRight, 0, scheduleRight, tasksBottom, kRed);
  line(GanttShape::Client, scheduleRight + 2, 0, scheduleRight + 2, tasksBottom, kRed);
  /* 4. the axis band */
  fill(GanttShape::ResourceArea, 0, splitY - 10, scheduleRight + 5, splitY, kWhite);
  text(GanttShape::ResourceArea, timeOrigin, splitY - 12, "0", 8, kGreen, true);
  text(GanttShape::ResourceArea, scheduleRight, splitY - 12, printf1("%d", d.span), 8, kRed, true);
  /* 5. the time labels */
  long long step = ganttTimeStep(scale);
  for (long long t = 0; t <= d.latestEnd; t += 5 * step) {
    if (t < tFirst - 5 * step) continue;
    if (t > tLast) break;
    text(GanttShape::Client, timeX(static_cast<int>(t)), splitY - 12, printf1("%d", static_cast<int>(t)), 8,
         kBlack, true);
  }
  /* 6. precedence arrows */
  if (showPrecedences) {
    for (int i = 0; i < nt; ++i) {
      const CpTask &ti = *d.tasks[i];
      int yi = i * taskHeight + taskHeight / 2 + taskOrigin - 1, bx = timeX(ti.startMin);
      for (int k : ti.linked) {
        int px = timeX(d.tasks[k]->endMax), yk = k * taskHeight + taskOrigin + taskHeight / 2;
        bool above = k < i;
        int edge = above ? (k + 1) * taskHeight + taskOrigin - 1 : k * taskHeight + taskOrigin + 1;
        int yEnd = above ? yi - 3 : yi + 3;
        const int pts[][2] = {{px, yk}, {px + 5, yk}, {px + 5, edge}, {px - 7, edge},
                              {px - 7, yEnd}, {px - 4, yi}, {bx, yi}};
        for (int p = 0; p + 1 < 7; ++p)
          line(GanttShape::TaskRight, pts[p][0], pts[p][1], pts[p + 1][0], pts[p + 1][1], kBlack);
        line(GanttShape::TaskRight, bx - 1, yi + 1, bx - 1, yi - 1, kBlack);
        if (taskHeight > 7) line(GanttShape::TaskRight, bx - 2, yi + 2, bx - 2, yi - 2, kBlack);
      }
    }
  }
  /* 7. the task bars */
  for (int i = 0; i < nt; ++i) {
    const CpTask &t = *d.tasks[i];
    int top = i * taskHeight + taskOrigin;
    if (top < splitY || top > h) continue;
    int x1 = timeX(t.startMin), x2 = timeX(t.endMax);
    if (t.endMin == t.endMax) {
      bool light = i == hoveredTask ||
                   (hovering && mouseY < splitY && mouseX >= x1 && mouseX < x2);
      fill(GanttShape::TaskRight, x1, top + taskHeight / 5, std::max(x2, x1 + 1), top + taskHeight * 4 / 5,
           light ? rgb(100, 200, 255) : rgb(0, 0, 255));
    } else {
      fill(GanttShape::TaskRight, x1, top + taskHeight * 2 / 5, x2, top + taskHeight * 3 / 5, rgb(0, 180, 0));
      int r = std::max(1, taskHeight / 10);
      int y1 = top + taskHeight * 2 / 5 - r, y2 = top + taskHeight * 3 / 5 + r;
      fill(GanttShape::TaskRight, timeX(t.startMin), y1, timeX(t.startMin) + r, y2, kBlack);
      fill(GanttShape::TaskRight, timeX(t.startMax), y1, timeX(t.startMax) + r, y2, kBlack);
      fill(GanttShape::TaskRight, timeX(t.endMin), y1, timeX(t.endMin) + r, y2, kRed);
      fill(GanttShape::TaskRight, timeX(t.endMax), y1, timeX(t.endMax) + r, y2, kRed);
    }
  }
  /* 8. the task names */
  int size = taskHeight / 2 + 1;
  if (taskHeight / 2 < 3) size = 4;
  if (taskHeight / 2 >= 16) size = 16;
  for (int i = 0; i < nt; ++i) {
    int centre = i * taskHeight + taskOrigin + taskHeight / 2;
    int y = centre - size / 2 - 2;
    if (y < splitY || y > h) continue;
    const CpTask &t = *d.tasks[i];
    if (namesNearTasks) text(GanttShape::TaskRight, timeX(t.endMax) + 8, y, t.name, size, rgb(0, 0, 125), false);
    else text(GanttShape::TaskNames, -2, y, t.name, size, rgb(0, 0, 125), false);
  }
  /* 9. the resource names */
  for (int i = 0; i < nr; ++i) {
    int y = i * resourceHeight + resourceOrigin + resourceHeight / 2 - 6;
    if (y >= 0) text(GanttShape::ResourceAboveAxis, -2, y, d.resources[i]->name, 8, kBlack, false);
  }
  /* 10. the resource profiles */
  for (int i = 0; i < nr; ++i) {
    const CpResource &res = *d.resources[i];
    int b = (i + 1) * resourceHeight + resourceOrigin, q = resourceHeight / 4;
    int A = std::max(res.maxima[2], res.maxima[0]), B = std::max(res.maxima[3], res.maxima[1]);
    for (long long t = std::max<long long>(d.earliestStart, tFirst); t < d.latestEnd && inSlots(t); ++t) {
      int x = timeX(static_cast<int>(t));
      if (x > w) break;
      if (x < 0) continue;
      auto column = [&](int profile, int base, int sign, int denom, uint32_t pen) {
        if (res.maxima[profile] == 0 || denom == 0) return;
        int v = res.profiles[profile][t];
        if (v <= 0) return;
        int y2 = base + sign * static_cast<int>(static_cast<long long>(v) * q / denom);
        for (int xx = x; xx <= x + static_cast<int>(scale) && xx <= w; ++xx)
          line(GanttShape::Client, xx, base, xx, y2, pen);
      };
      column(2, b - q, -1, A, kProduced);
      column(0, b - q, +1, A, kConsumed);
      column(3, b - 3 * q, -1, B, kProvided);
      column(1, b - 3 * q, +1, B, kRequired);
    }
  }
  /* 11. the splitter grip */
  line(GanttShape::Client, 0, splitY - 6, nameWidth - 10, splitY - 6, kBlack);
  line(GanttShape::Client, 0, splitY - 7, nameWidth - 10, splitY - 7, kBlack);
  if (!splitterDrag) {
    line(GanttShape::Client, 5, splitY - 10, 5, splitY - 2, kBlack);
    line(GanttShape::Client, 4, splitY - 9, 7, splitY - 9, kBlack);
    line(GanttShape::Client, 4, splitY - 4, 7, splitY - 4, kBlack);
  }
  return out;
}

void GanttChart::mouseDown(int x, int y) {
  (void)x;
  mouseY = y;
  if (std::abs(y - splitterY) <= 3) splitterDrag = true;
}

void GanttChart::mouseUp() { splitterDrag = false; }

GanttChart::Hover GanttChart::mouseMove(int x, int y) {
  Hover h;
  if (!data) return h;
  if (splitterDrag) {
    splitterY = y;
    splitY = y + 5;
    h.sizingCursor = true;
    h.layout = true;
    h.invalidate = true;
    return h;
  }
  h.sizingCursor = std::abs(y - splitterY) < 3;
  mouseX = x;
  mouseY = y;
  hovering = true;
  h.invalidate = true;
  int prev = hoveredTask;
  hoveredTask = y >= splitY ? taskAt(y) : -1;
  (void)prev;
  if (!popUpDescriptions) return h;
  if (y < splitY) {
    lastPopupTask_ = -1;
    long long t = scale > 0 ? static_cast<long long>((x - timeOrigin) / scale) : -1;
    if (t >= data->earliestStart && t < data->latestEnd && inSlots(t)) {
      h.popup = Hover::Time;
      h.title = printf1("Time moment %d", static_cast<int>(t));
      h.html = timeDescription(static_cast<int>(t));
    } else {
      h.popup = Hover::Close;
    }
    return h;
  }
  if (hoveredTask < 0) {
    lastPopupTask_ = -1;
    h.popup = Hover::Close;
  } else if (hoveredTask != lastPopupTask_) {
    lastPopupTask_ = hoveredTask;
    h.popup = Hover::Task;
    h.title = data->tasks[hoveredTask]->name;  /* the pop-up's caption: plain text */
    h.html = taskDescription(hoveredTask);
  }
  return h;
}

std::string GanttChart::taskDescription(int i) const {
  if (!data || i < 0 || i >= data->taskCount()) return "";
  const CpTask &t = *data->tasks[i];
  std::string s = kHeader;
  s += "<b>Task " + htmlEscape(t.name) + "</b><br><br>\r\n";
  char start[64], end[64], dur[32];
  if (t.startMin == t.startMax) snprintf(start, sizeof start, "%d", t.startMin);
  else snprintf(start, sizeof start, "[%d,%d]", t.startMin, t.startMax);
  if (t.endMin == t.endMax) snprintf(end, sizeof end, "%d", t.endMin);
  else snprintf(end, sizeof end, "[%d,%d]", t.endMin, t.endMax);
  s += "<table border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td><b>Start:&nbsp;&nbsp;</b></td><td>";
  s += start;
  s += "</td></tr><tr><td><b>End:&nbsp;&nbsp;</b></td><td>";
  s += end;
  s += "</td></tr>";
  if (t.startMin == t.startMax && t.endMin == t.endMax) {
    snprintf(dur, sizeof dur, "%d", t.endMax - t.startMin);
    s += "<tr><td><b>Duration:&nbsp;&nbsp;</b></td><td>";
    s += dur;
    s += "</td></tr>";
  }
  s += "</table><br>\r\n";
  s += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\"><tr><th align=\"center\">Resource</th><th "
       "bgcolor=\"00bb00\" align=\"center\">Produces</th><th bgcolor=\"ff4444\" "
       "align=\"center\">Consumes</th><th bgcolor=\"8888ff\" align=\"center\">Provides</th><th "
       "bgcolor=\"ff00ff\" align=\"center\">Requires</th></tr>";
  for (int r = 0; r < data->resourceCount(); ++r) {
    char row[256];
    snprintf(row, sizeof row,
             "</td><td bgcolor=\"00bb00\">%d</td><td bgcolor=\"ff4444\">%d</td><td bgcolor=\"8888ff\">%d</td><td "
             "bgcolor=\"ff00ff\">%d</td></tr>",
             t.produces(r), t.consumes(r), t.provides(r), t.requires_(r));
    s += "<tr><td>" + htmlEscape(data->resources[r]->name) + row;
  }
  s += "</table></body></html>";
  return s;
}

std::string GanttChart::timeDescription(int t) const {
  if (!data || !inSlots(t)) return "";
  std::string s = kHeader;
  s += printf1("<b>Time moment %d</b><br><br>\r\n", t);
  s += "<b>Tasks in progress: </b>";
  std::string running;
  for (const auto &task : data->tasks)
    if (task->startMin <= t && t < task->endMax) running += "<b>" + htmlEscape(task->name) + "</b>, ";
  if (running.size() >= 2) running.resize(running.size() - 2);
  s += running + "<br><br>";
  s += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"1\"><tr><th align=\"center\">Resource</th><th "
       "bgcolor=\"00bb00\" align=\"center\">Total<br>Produced</th><th bgcolor=\"ff4444\" "
       "align=\"center\">Total<br>Consumed</th><th bgcolor=\"8888ff\" align=\"center\">Total<br>Provided</th><th "
       "bgcolor=\"ff00ff\" align=\"center\">Total<br>Required</th></tr>";
  static const char *const colours[] = {"00bb00", "ff4444", "8888ff", "ff00ff"};
  for (int r = 0; r < data->resourceCount(); ++r) {
    const CpResource &res = *data->resources[r];
    s += "<tr><td>" + htmlEscape(res.name) + "</td>";
    /* produced, consumed, provided, required */
    const int profile[] = {2, 0, 3, 1};
    for (int k = 0; k < 4; ++k) {
      s += std::string("<td bgcolor=\"") + colours[k] + "\">" + printf1("%d", res.profiles[profile[k]][t]);
      for (const auto &task : data->tasks) {
        int amount = 0;
        bool atStart = task->startMin == t, running = task->startMin <= t && t < task->endMax;
        switch (k) {
        case 0: amount = atStart && task->produces(r) > 0 ? task->produces(r) : 0; break;
        case 1: amount = atStart && task->consumes(r) >= 1 ? task->consumes(r) : 0; break;
        case 2: amount = running && task->provides(r) > 0 ? task->provides(r) : 0; break;
        default: amount = running && task->requires_(r) >= 1 ? task->requires_(r) : 0; break;
        }
        if (amount) s += "<br>" + htmlEscape(task->name) + printf1(": %d", amount);
      }
      s += "</td>";
    }
    s += "</tr>";
  }
  s += "</table></body></html>";
  return s;
}

} // namespace qen
