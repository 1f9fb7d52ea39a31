// pyx lint: checks configuration and record files the way the component reads them.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "lint"; answers the process's exit code.
int LintCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
