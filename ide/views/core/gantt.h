/*
** The Gantt chart of a constraint-programming schedule: the scheduling
** data read from the CP module's scheduling accessors when a solution is
** reported (tasks with their six attributes, linked tasks and per-resource
** amounts; resources with four usage profiles over the time slots 0 to
** 10000), and the chart's geometry, picture, hover rules and HTML
** descriptions.
**
** The CP module lies outside this system; `CpScheduleSource` is what run
** control hands over of it. Task and resource names come from the module
** and are HTML-escaped wherever they enter a description.
**
** The picture is a list of `GanttShape`s in paint order, each clipped to
** one of the chart's regions, so that the window only draws them.
*/
#ifndef QEN_VIEWS_GANTT_H
#define QEN_VIEWS_GANTT_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qen {

/* The CP module's scheduling accessors (handles are the module's). */
class CpScheduleSource {
public:
  virtual ~CpScheduleSource() = default;
  virtual int taskCount() = 0;
  virtual int resourceCount() = 0;
  virtual void *firstTask() = 0;
  virtual void *nextTask(void *task) = 0;
  virtual void *firstResource() = 0;
  virtual void *nextResource(void *resource) = 0;
  virtual std::string name(void *taskOrResource) = 0;
  /* start min, start max, end min, end max and two further values */
  virtual void taskAttributes(void *task, int out[6]) = 0;
  virtual void *firstLinkedTask(void *task) = 0;
  virtual void *nextLinkedTask(void *task, void *linked) = 0;
  /* eight values; the 2nd, 4th, 6th and 8th are the amounts consumed,
     required, produced and provided */
  virtual void taskResourceValues(void *task, void *resource, int out[8]) = 0;
};

constexpr int kProfileSlots = 10001;

struct CpTask {
  int index = 0, valid = 1;
  std::string name;
  void *handle = nullptr;
  int startMin = 0, startMax = 0, endMin = 0, endMax = 0, extra1 = 0, extra2 = 0;
  std::vector<int> linked;                 /* predecessors, by task index */
  std::vector<int> perResource[8];         /* the eight values per resource */
  int consumes(int r) const { return perResource[1][r]; }
  int requires_(int r) const { return perResource[3][r]; }
  int produces(int r) const { return perResource[5][r]; }
  int provides(int r) const { return perResource[7][r]; }
};

struct CpResource {
  int index = 0, valid = 1;
  std::string name;
  /* 0 consumed, 1 required, 2 produced, 3 provided */
  int maxima[4] = {0, 0, 0, 0};
  std::vector<int> profiles[4];
};

struct SchedulingData {
  std::vector<std::unique_ptr<CpTask>> tasks;
  std::vector<std::unique_ptr<CpResource>> resources;
  int nodes = 0, solutions = 0;
  int earliestStart = 2000000000, latestEnd = -2000000000, span = 0;
  bool borrowed = true;
  int taskCount() const { return static_cast<int>(tasks.size()); }
  int resourceCount() const { return static_cast<int>(resources.size()); }
};

/* Reads the schedule (the run pane's reload on a reported CP solution). */
std::unique_ptr<SchedulingData> readSchedule(CpScheduleSource &src, int nodes, int solutions);

/* "&", "<", ">", '"' and "'" as entities */
std::string htmlEscape(const std::string &text);

/* The first of 1, 2, 5, ... 10000 not below floor(6 / scale) + 1. */
int ganttTimeStep(double scale);

struct GanttShape {
  enum Kind { Line, Fill, Text } kind = Line;
  enum Clip { Client, TaskRight, TaskFull, TaskNames, ResourceArea, ResourceAboveAxis,
              ResourceRightAboveAxis } clip = Client;
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t colour = 0;      /* (r << 16) | (g << 8) | b */
  std::string text;         /* Text: drawn with its top-left at (x1, y1), or centred at x1 */
  int fontSize = 8;
  bool centred = false;
};

class GanttChart {
public:
  std::unique_ptr<SchedulingData> data;
  double scale = 1.0;
  int taskHeight = 14, resourceHeight = 25;
  int timeOrigin = 50, taskOrigin = 100, resourceOrigin = 0;
  int nameWidth = 50, splitY = 100, splitterY = 95;
  bool namesNearTasks = false, showPrecedences = true, popUpDescriptions = false;
  bool hovering = false;
  int mouseX = 0, mouseY = 0;
  int hoveredTask = -1;
  int scheduleRight = 0, tasksBottom = 0;
  bool splitterDrag = false;

  void clearData();
  int timeX(int t) const { return static_cast<int>(t * scale + timeOrigin); }
  /* the picture for a client area of w x h */
  std::vector<GanttShape> paint(int w, int h);

  /* What a mouse move over the chart asks of the window. */
  struct Hover {
    enum Popup { None, Close, Task, Time } popup = None;
    std::string title, html;
    bool invalidate = false, sizingCursor = false, layout = false;
  };
  Hover mouseMove(int x, int y);
  void mouseDown(int x, int y);
  void mouseUp();
  /* the task row under y (floor division: nothing above the first row) */
  int taskAt(int y) const;

  std::string taskDescription(int task) const;
  std::string timeDescription(int t) const;

private:
  int lastPopupTask_ = -1;
};

} // namespace qen

#endif
