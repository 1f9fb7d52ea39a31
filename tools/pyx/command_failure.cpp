/*
 * Reports a failed command on two channels: the message for people goes to stderr first, the
 * optional JSON document to stdout, and the caller can return the result directly as its exit
 * code.
 */
#include "command_failure.h"

#include <cstdio>

#include "exit_codes.h"
#include "json_output.h"

namespace pyx {

int CommandFailure(const std::string& command, const std::string& message, bool usage, bool json) {
    using lumenpyx::authoring::JsonValue;
    std::fprintf(stderr, "pyx %s: %s\n", command.c_str(), message.c_str());
    if (usage) {
        std::fprintf(stderr, "Try 'pyx %s --help'.\n", command.c_str());
    }
    // Without json nothing is written to standard output.
    if (json) {
        JsonValue document = JsonValue::Object();
        document.Set("command", JsonValue::String(command))
            .Set("error", JsonValue::String(message))
            .Set("exitCode", JsonValue::Integer(lumenpyx::authoring::exitTrouble));
        std::fputs(document.Text().c_str(), stdout);
    }
    return lumenpyx::authoring::exitTrouble;
}

}  // namespace pyx
