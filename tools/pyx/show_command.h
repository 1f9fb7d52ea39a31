// pyx show: a machine's record and the configuration file the component would choose.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "show"; answers the process's exit code.
int ShowCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
