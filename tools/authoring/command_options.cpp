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
        } else if (const std::size_t equals = argument.find('=');
                   equals != std::string::npos && argument.rfind("--", 0) == 0) {
            const std::string name = argument.substr(0, equals);
            if (valueOptions.count(name) == 0) {
                options.error = "unknown option " + name;
                return options;
            }
            options.values[name] = argument.substr(equals + 1);
            options.allValues[name].push_back(argument.substr(equals + 1));
        } else if (valueOptions.count(argument) != 0) {
            if (index + 1 == arguments.size()) {
                options.error = argument + " needs a value";
                return options;
            }
            options.values[argument] = arguments[++index];
            options.allValues[argument].push_back(arguments[index]);
        } else {
            options.error = "unknown option " + argument;
            return options;
        }
    }
    return options;
}

std::optional<OutputFormat> FormatOption(const CommandOptions& options) {
    const auto format = options.values.find("--format");
    if (format == options.values.end() || format->second == "text") {
        return OutputFormat::text;
    }
    if (format->second == "json") {
        return OutputFormat::json;
    }
    return std::nullopt;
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
