// pyx test: checks the assertions of a FILE.tests.json against the component's merge and draw.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "test"; answers the process's exit code.
int TestCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
