/*
 * Feeds literal argument lists to the option parser and literal texts to the integer reader. The
 * parser's second argument lists the options that take a value, while --help is known without
 * being listed. Trouble comes back as an error text or, from IntegerOption, as nullopt.
 */
#include "command_options.h"

#include <gtest/gtest.h>

namespace lumenpyx::authoring {
namespace {

TEST(CommandOptionsTest, OperandsValuesAndHelp) {
    // The second --seed replaces 5 with 7 in values, while allValues keeps both in order. After
    // "--" even --seed is an operand, as is the lone "-".
    const CommandOptions options = ParseCommandOptions(
        {"a.json", "--seed", "5", "-", "--seed", "7", "--help", "--", "--seed"}, {"--seed"});
    EXPECT_TRUE(options.error.empty());
    EXPECT_TRUE(options.help);
    EXPECT_EQ(options.operands, (std::vector<std::string>{"a.json", "-", "--seed"}));
    EXPECT_EQ(options.values.at("--seed"), "7");
    EXPECT_EQ(options.allValues.at("--seed"), (std::vector<std::string>{"5", "7"}));
}

TEST(CommandOptionsTest, ValuesAfterAnEqualsSign) {
    // The first equals sign ends the name, so --allow gets "a:b=c". An empty value still counts as
    // given.
    const CommandOptions options = ParseCommandOptions(
        {"--seed=5", "--allow=a:b=c", "--allow", "d", "--seed="}, {"--seed", "--allow"});
    EXPECT_TRUE(options.error.empty()) << options.error;
    EXPECT_EQ(options.values.at("--seed"), "");
    EXPECT_EQ(options.allValues.at("--allow"), (std::vector<std::string>{"a:b=c", "d"}));
    EXPECT_EQ(ParseCommandOptions({"--help=1"}, {"--seed"}).error, "unknown option --help");
}

TEST(CommandOptionsTest, Errors) {
    EXPECT_EQ(ParseCommandOptions({"--seed"}, {"--seed"}).error, "--seed needs a value");
    EXPECT_EQ(ParseCommandOptions({"--window", "1"}, {"--seed"}).error, "unknown option --window");
}

TEST(CommandOptionsTest, AMisspeltOptionGetsTheNearestKnownOne) {
    struct Case {
        const char* argument;
        const char* error;
    };
    // A hint needs a near name: --frmat lacks one letter, while --colour is too far from the known
    // names.
    const Case cases[] = {
        {"--frmat", "unknown option --frmat; did you mean --format?"},
        {"--fromat=json", "unknown option --fromat; did you mean --format?"},
        {"--data-dri", "unknown option --data-dri; did you mean --data-dir?"},
        {"--hlep", "unknown option --hlep; did you mean --help?"},
        {"--colour", "unknown option --colour"},
        {"--help=1", "unknown option --help"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(ParseCommandOptions({testCase.argument}, {"--format", "--data-dir"}).error,
                  testCase.error)
            << testCase.argument;
    }
}

TEST(CommandOptionsTest, Integers) {
    struct Case {
        const char* text;
        std::int64_t minimum;
        std::optional<std::int64_t> value;
    };
    // The minimum is inclusive: 0 passes with 0 and fails with 1. Twenty nines exceed 64 bits and
    // give nullopt, not a wrapped number.
    const Case cases[] = {
        {"10000", 1, 10000},
        {"0", 0, 0},
        {"0", 1, std::nullopt},
        {"-5", 0, std::nullopt},
        {"12x", 0, std::nullopt},
        {"", 0, std::nullopt},
        {"99999999999999999999", 0, std::nullopt},
        {"1700000000", 0, 1700000000},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(IntegerOption(testCase.text, testCase.minimum), testCase.value) << testCase.text;
    }
}

}  // namespace
}  // namespace lumenpyx::authoring
