#include "command_options.h"

#include <charconv>

namespace lumenpyx::authoring {

CommandOptions ParseCommandOptions(const std::vector<std::string>& arguments,
                                   const std::set<std::string>& valueOptions) {
    CommandOptions options;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (valueOptions.count(argument) != 0) {
            if (index + 1 == arguments.size()) {
                options.error = argument + " needs a value";
                return options;
            }
            options.values[argument] = arguments[++index];
        } else {
            options.error = "unknown option " + argument;
            return options;
        }
    }
    return options;
}

std::optional<std::int64_t> IntegerOption(const std::string& text, std::int64_t minimum) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, value);
    if (text.empty() || failure != std::errc() || stop != end || value < minimum) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lumenpyx::authoring
