/*
** A scripted constraint-programming schedule for the tests: tasks with
** their six attributes, links and per-resource amounts, behind the
** scheduling accessors the IDE calls.
*/
#ifndef QEN_VIEWS_TESTS_SCHED_MODULE_H
#define QEN_VIEWS_TESTS_SCHED_MODULE_H

#include <string>
#include <vector>

#include "gantt.h"

namespace qen {
namespace testing_sched {

struct Task {
  std::string name;
  int attr[6];
  std::vector<int> links;            /* indexes of linked tasks */
  std::vector<std::vector<int>> amounts; /* per resource: the eight values */
};

class Schedule : public CpScheduleSource {
public:
  std::vector<Task> tasks;
  std::vector<std::string> resources;
  int taskCount() override { return static_cast<int>(tasks.size()); }
  int resourceCount() override { return static_cast<int>(resources.size()); }
  void *firstTask() override { return tasks.empty() ? nullptr : &tasks[0]; }
  void *nextTask(void *t) override {
    size_t i = static_cast<Task *>(t) - tasks.data() + 1;
    return i < tasks.size() ? &tasks[i] : nullptr;
  }
  void *firstResource() override { return resources.empty() ? nullptr : &resources[0]; }
  void *nextResource(void *r) override {
    size_t i = static_cast<std::string *>(r) - resources.data() + 1;
    return i < resources.size() ? &resources[i] : nullptr;
  }
  std::string name(void *h) override {
    for (auto &t : tasks)
      if (&t == h) return t.name;
    return *static_cast<std::string *>(h);
  }
  void taskAttributes(void *t, int out[6]) override {
    for (int i = 0; i < 6; ++i) out[i] = static_cast<Task *>(t)->attr[i];
  }
  void *firstLinkedTask(void *t) override {
    auto *task = static_cast<Task *>(t);
    return task->links.empty() ? nullptr : &tasks[task->links[0]];
  }
  void *nextLinkedTask(void *t, void *l) override {
    auto *task = static_cast<Task *>(t);
    for (size_t i = 0; i + 1 < task->links.size(); ++i)
      if (&tasks[task->links[i]] == l) return &tasks[task->links[i + 1]];
    return nullptr;
  }
  void taskResourceValues(void *t, void *r, int out[8]) override {
    auto *task = static_cast<Task *>(t);
    size_t ri = static_cast<std::string *>(r) - resources.data();
    for (int i = 0; i < 8; ++i) out[i] = ri < task->amounts.size() ? task->amounts[ri][i] : 0;
  }

  /* three tasks on two resources: "cut<1>" [0,10) consumes 3 of "steel & co"
     at its start and requires 2 of "crane" while it runs; "weld" [10,25)
     after it requires 1 crane and produces 4 steel at its start; "paint" with
     an open end ([12,15] to [20,30]) provides 5 crane while it runs */
  static Schedule sample() {
    Schedule s;
    s.resources = {"steel & co", "crane"};
    s.tasks = {
        {"cut<1>", {0, 0, 10, 10, 0, 0}, {}, {{0, 3, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 2, 0, 0, 0, 0}}},
        {"weld", {10, 10, 25, 25, 0, 0}, {0}, {{0, 0, 0, 0, 0, 4, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}}},
        {"paint", {12, 15, 20, 30, 0, 0}, {0, 1}, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 5}}},
    };
    return s;
  }
};

} // namespace testing_sched
} // namespace qen

#endif
