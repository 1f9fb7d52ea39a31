// pyx simulate: the split a configuration gives over many simulated machines.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "simulate"; answers the process's exit code.
int SimulateCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
