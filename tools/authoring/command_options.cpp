/*
 * Sorts a command line into operands, option values and the help flag, checking option names
 * against the set the caller passes in. Parsing stops at the first error and returns what was read
 * so far beside the message. The two smaller readers then turn the text of an option into a format
 * or a bounded integer, and answer empty for text they do not accept.
 */
#include "command_options.h"

#include <charconv>

#include "key_suggestion.h"

namespace lumenpyx::authoring {
namespace {

// "unknown option --frmat; did you mean --format?" when a known option is that near. Options
// are ASCII, so each byte is one unit.
std::string UnknownOption(const std::string& name, const std::set<std::string>& valueOptions) {
    // --help takes no value and so is added here by hand, to be suggested like the others.
    std::vector<std::u16string> known(1, u"--help");
    for (const std::string& option : valueOptions) {
        known.emplace_back(option.begin(), option.end());
    }
    // The views point into the strings of known, which must not change while they are in use.
    const std::vector<std::u16string_view> views(known.begin(), known.end());
    std::string message = "unknown option " + name;
    // --help=1 names a known option, wrongly given a value: no suggestion then.
    if (const auto meant = SuggestedKey(std::u16string(name.begin(), name.end()), views);
        meant.has_value() && *meant != std::u16string(name.begin(), name.end())) {
        message += "; did you mean " + std::string(meant->begin(), meant->end()) + "?";
    }
    return message;
}

}  // namespace

CommandOptions ParseCommandOptions(const std::vector<std::string>& arguments,
                                   const std::set<std::string>& valueOptions) {
    CommandOptions options;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        // An empty argument and a lone "-" are operands, as is everything after "--". A negative
        // number such as "-5" is read as an option unless it follows "--" or stands as an option's
        // value.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            options.operands.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "-h" || argument == "--help") {
            // Parsing goes on, so a later mistake can still set the error beside the help flag.
            options.help = true;
        } else if (const std::size_t equals = argument.find('=');
                   equals != std::string::npos && argument.rfind("--", 0) == 0) {
            // Only the first "=" splits: "--out=a=b" gives the name "--out" and the value "a=b",
            // and "--out=" gives an empty value.
            const std::string name = argument.substr(0, equals);
            if (valueOptions.count(name) == 0) {
                options.error = UnknownOption(name, valueOptions);
                return options;
            }
            options.values[name] = argument.substr(equals + 1);
            options.allValues[name].push_back(argument.substr(equals + 1));
        } else if (valueOptions.count(argument) != 0) {
            if (index + 1 == arguments.size()) {
                options.error = argument + " needs a value";
                return options;
            }
            // The next argument is the value whatever it looks like, even "--" or another option;
            // moving the index keeps the loop from reading it again.
            options.values[argument] = arguments[++index];
            options.allValues[argument].push_back(arguments[index]);
        } else {
            options.error = UnknownOption(argument, valueOptions);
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
    // from_chars takes neither leading spaces nor a plus sign and reports a number too large for
    // 64 bits as a failure. The test of stop turns away trailing text, as in "12x".
    if (text.empty() || failure != std::errc() || stop != end || value < minimum) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lumenpyx::authoring
