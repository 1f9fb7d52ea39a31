// The command lines of the authoring commands: operands, "--name value" and "--name=value"
// options, and --help.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace lumenpyx::authoring {

struct CommandOptions {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // by option name, the last one given
    std::map<std::string, std::vector<std::string>> allValues;  // every one, in order
    bool help = false;
    std::string error;  // empty when the command line is well formed
};

// valueOptions name the options that take a value; "--" ends the options.
CommandOptions ParseCommandOptions(const std::vector<std::string>& arguments,
                                   const std::set<std::string>& valueOptions);

enum class OutputFormat { text, json };

// The --format option's value: text when it is not given, empty when it names no format.
std::optional<OutputFormat> FormatOption(const CommandOptions& options);

// A decimal integer of at least minimum; empty for anything else.
std::optional<std::int64_t> IntegerOption(const std::string& text, std::int64_t minimum);

}  // namespace lumenpyx::authoring
