// What a command says when it cannot do its job: the message on standard error and, where JSON
// was asked for, a document on standard output, so that a script reading the output always
// finds one.
#pragma once

#include <string>

namespace pyx {

// Prints "pyx COMMAND: message" on standard error, with a pointer to --help for a wrong command
// line, and with json {"command": ..., "error": message, "exitCode": exitTrouble} on standard
// output. Answers exitTrouble.
int CommandFailure(const std::string& command, const std::string& message, bool usage, bool json);

}  // namespace pyx
