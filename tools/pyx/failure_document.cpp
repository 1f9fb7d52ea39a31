/*
 * Builds the JSON error document for a failed command and writes it to stdout; the message on
 * stderr and the exit code itself are left to the caller.
 */
#include "failure_document.h"

#include <cstdio>

#include "exit_codes.h"
#include "json_output.h"

namespace pyx {

void PrintFailureDocument(const std::string& command, const std::string& message) {
    using lumenpyx::authoring::JsonValue;
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String(command))
        .Set("error", JsonValue::String(message))
        .Set("exitCode", JsonValue::Integer(lumenpyx::authoring::exitTrouble));
    std::fputs(document.Text().c_str(), stdout);
}

}  // namespace pyx
