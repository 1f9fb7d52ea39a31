// pyx diff: what a change of the configuration does to the machines that run the old one.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "diff"; answers the process's exit code.
int DiffCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
