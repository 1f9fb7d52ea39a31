// The document a command asked for --format json prints when it cannot do its job, so that a
// script reading the output always finds one.
#pragma once

#include <string>

namespace pyx {

// Prints {"command": ..., "error": message, "exitCode": exitTrouble} on standard output.
void PrintFailureDocument(const std::string& command, const std::string& message);

}  // namespace pyx
