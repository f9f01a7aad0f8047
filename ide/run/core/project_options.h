/*
** The run options as a project keeps them: the project file's "options"
** element reads into and writes from the run options.
*/
#ifndef QEN_RUN_PROJECT_OPTIONS_H
#define QEN_RUN_PROJECT_OPTIONS_H

#include "project_tree.h"
#include "run_options.h"

namespace qen {

class RunOptionsOfProject : public ProjectOptions {
public:
  explicit RunOptionsOfProject(RunOptionValues &values) : v_(values) {}
  std::vector<std::pair<std::string, std::string>> current() const override {
    return v_.toProject();
  }
  void store(const std::vector<std::pair<std::string, std::string>> &elements) override {
    v_.fromProject(elements);
  }

private:
  RunOptionValues &v_;
};

} // namespace qen

#endif
