// pyx run: loads the component as a host does, starts it on a data directory, prints each
// layer's strategy and the records the development reporter received during the run.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "run"; answers the process's exit code.
int RunCommand(const std::vector<std::string>& arguments);
extern const char* const runUsage;

}  // namespace pyx
