// pyx plan: a dry run of the next refresh against a machine's record.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "plan"; answers the process's exit code.
int PlanCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
