/*
 * Renders the results of finished test runs as one JSON document or one JUnit XML document,
 * without running or judging anything itself. Both reports walk the files in the given order and
 * take their numbers from the same tally per run. They differ in how they treat a tests file that
 * could not be used: JSON gives it a separate problem object, while JUnit turns it into an error
 * testcase. Strings that come from files or assertions pass through the XML escaping before they
 * enter the markup.
 */
#include "configuration_test_report.h"

#include <cstdint>
#include <string_view>

namespace lumenpyx::authoring {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

struct Counts {
    std::int64_t passed = 0;
    std::int64_t failed = 0;
    std::int64_t invalid = 0;  // with a tests file that cannot be used
};

// A run with a problem adds one invalid even though it has no assertion results, so a tests file
// that cannot be used never looks like an empty success in the JUnit totals.
Counts CountsOf(const ConfigurationTestRun& run) {
    Counts counts;
    if (!run.problem.empty()) {
        counts.invalid = 1;
    }
    for (const AssertionResult& result : run.results) {
        switch (result.outcome) {
            case AssertionResult::Outcome::passed:
                ++counts.passed;
                break;
            case AssertionResult::Outcome::failed:
                ++counts.failed;
                break;
            case AssertionResult::Outcome::invalid:
                ++counts.invalid;
                break;
        }
    }
    return counts;
}

const char* OutcomeName(AssertionResult::Outcome outcome) {
    switch (outcome) {
        case AssertionResult::Outcome::passed:
            return "passed";
        case AssertionResult::Outcome::failed:
            return "failed";
        case AssertionResult::Outcome::invalid:
            return "invalid";
    }
    return "";
}

std::string Position(const TextPosition& position) {
    return std::to_string(position.line) + ":" + std::to_string(position.column);
}

// The tests attribute is the sum of the three outcomes, which keeps it in step with the testcases
// written. With 3 passed, 1 failed and 1 invalid it gives tests="5" failures="1" errors="1".
std::string CountAttributes(const Counts& counts) {
    return " tests=\"" + std::to_string(counts.passed + counts.failed + counts.invalid) +
           "\" failures=\"" + std::to_string(counts.failed) + "\" errors=\"" +
           std::to_string(counts.invalid) + "\"";
}

// A null element means a passed test and gives a self-closing testcase; message and body are then
// ignored. The element name goes into the markup unescaped, so it must be a fixed XML name such as
// "failure" or "error", while the other strings may hold any text.
std::string Testcase(const std::string& file, const std::string& name, const char* element,
                     const std::string& message, const std::string& body) {
    std::string text =
        "    <testcase classname=\"" + XmlEscaped(file) + "\" name=\"" + XmlEscaped(name) + "\"";
    if (element == nullptr) {
        return text + "/>\n";
    }
    return text + ">\n      <" + element + " message=\"" + XmlEscaped(message) + "\">" +
           XmlEscaped(body) + "</" + element + ">\n    </testcase>\n";
}

}  // namespace

JsonValue ConfigurationTestsJson(const std::vector<ConfigurationTestFile>& files, int exitCode) {
    JsonValue filesJson = JsonValue::Array();
    for (const ConfigurationTestFile& file : files) {
        const ConfigurationTestRun& run = file.run;
        // Stays a default JsonValue unless the run has a problem, so "problem" is present for
        // every file.
        JsonValue problem;
        if (!run.problem.empty()) {
            problem = JsonValue::Object();
            problem.Set("line", JsonValue::Integer(run.problemPosition.line))
                .Set("column", JsonValue::Integer(run.problemPosition.column))
                .Set("message", JsonValue::String(run.problem));
        }
        JsonValue assertions = JsonValue::Array();
        for (const AssertionResult& result : run.results) {
            JsonValue row = JsonValue::Object();
            row.Set("line", JsonValue::Integer(result.position.line))
                .Set("column", JsonValue::Integer(result.position.column))
                .Set("result", JsonValue::String(OutcomeName(result.outcome)))
                .Set("asserted", JsonValue::String(result.asserted))
                .Set("instead",
                     result.instead.empty() ? JsonValue() : JsonValue::String(result.instead));
            assertions.Append(std::move(row));
        }
        const Counts counts = CountsOf(run);
        // The tally is taken before this object is filled, and the problem and assertions are
        // moved into it, so neither local may be used after the calls below.
        JsonValue fileJson = JsonValue::Object();
        fileJson.Set("file", JsonValue::String(file.name))
            .Set("problem", std::move(problem))
            .Set("assertions", std::move(assertions))
            .Set("passed", JsonValue::Integer(counts.passed))
            .Set("failed", JsonValue::Integer(counts.failed))
            .Set("invalid", JsonValue::Integer(run.problem.empty() ? counts.invalid : 0));
        filesJson.Append(std::move(fileJson));
    }
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("test"))
        .Set("files", std::move(filesJson))
        .Set("exitCode", JsonValue::Integer(exitCode));
    return document;
}

// The suites are built first and the root element last, because its attributes need totals that
// are complete only after the loop over the files.
std::string ConfigurationTestsJunit(const std::vector<ConfigurationTestFile>& files) {
    Counts total;
    std::string suites;
    for (const ConfigurationTestFile& file : files) {
        const ConfigurationTestRun& run = file.run;
        const Counts counts = CountsOf(run);
        total.passed += counts.passed;
        total.failed += counts.failed;
        total.invalid += counts.invalid;
        suites += "  <testsuite name=\"" + XmlEscaped(file.name) + "\"" + CountAttributes(counts) +
                  " skipped=\"0\">\n";
        // This testcase matches the one invalid that the tally added for the problem; without it
        // the suite would announce one test more than it contains.
        if (!run.problem.empty()) {
            const std::string where = Position(run.problemPosition);
            suites += Testcase(file.name, where + ": the tests file", "error", run.problem,
                               file.name + ":" + where + ": " + run.problem);
        }
        for (const AssertionResult& result : run.results) {
            const std::string where = Position(result.position);
            // The position leads the name so that two assertions with the same wording at
            // different places remain distinct testcases.
            const std::string name = where + ": " + result.asserted;
            const std::string line = file.name + ":" + where + ": " + result.Description();
            switch (result.outcome) {
                case AssertionResult::Outcome::passed:
                    suites += Testcase(file.name, name, nullptr, "", "");
                    break;
                case AssertionResult::Outcome::failed:
                    suites += Testcase(file.name, name, "failure", result.instead, line);
                    break;
                case AssertionResult::Outcome::invalid:
                    // An invalid assertion has no "instead" text; what is wrong with it stands in
                    // the asserted text, so that becomes the message.
                    suites += Testcase(file.name, name, "error", result.asserted, line);
                    break;
            }
        }
        suites += "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"pyx test\"" +
           CountAttributes(total) + ">\n" + suites + "</testsuites>\n";
}

// Works in a single pass over the input, so the ampersands of the entities it writes are not
// escaped again. For example, a<b & "c" becomes a&lt;b &amp; &quot;c&quot;. The input has to be
// UTF-8 already, as bytes from 0x80 up are copied unchanged.
std::string XmlEscaped(const std::string& utf8) {
    std::string text;
    text.reserve(utf8.size());
    for (const char character : utf8) {
        // The comparison with 0x20 below needs the unsigned value: where char is signed, the bytes
        // of a multibyte character are negative and would be replaced as control characters.
        const auto byte = static_cast<unsigned char>(character);
        switch (character) {
            case '&':
                text += "&amp;";
                break;
            case '<':
                text += "&lt;";
                break;
            case '>':
                text += "&gt;";
                break;
            case '"':
                text += "&quot;";
                break;
            case '\'':
                text += "&apos;";
                break;
            // Tab and line breaks are written as character references because an XML parser turns
            // literal ones in an attribute value into spaces.
            case '\t':
                text += "&#9;";
                break;
            case '\n':
                text += "&#10;";
                break;
            case '\r':
                text += "&#13;";
                break;
            default:
                text += byte < 0x20 ? std::string(replacement) : std::string(1, character);
        }
    }
    // U+FFFE and U+FFFF are no XML characters either.
    for (const std::string_view noCharacter : {"\xEF\xBF\xBE", "\xEF\xBF\xBF"}) {
        // Searching on from the same offset ends because the replacement differs from both
        // patterns in its last byte and so cannot be found again.
        for (std::size_t found = text.find(noCharacter); found != std::string::npos;
             found = text.find(noCharacter, found)) {
            text.replace(found, noCharacter.size(), replacement);
        }
    }
    return text;
}

}  // namespace lumenpyx::authoring
