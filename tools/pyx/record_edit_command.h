// pyx force and pyx reset: QA's edits of a machine's record, so that a test machine shows the
// strategy under test.
#pragma once

#include <string>
#include <vector>

namespace pyx {

// The arguments after "force" or "reset"; answer the process's exit code.
int ForceCommand(const std::vector<std::string>& arguments);
int ResetCommand(const std::vector<std::string>& arguments);

}  // namespace pyx
