// One table of JSON texts with what the component's grammar makes of each, for every reader
// of JSON text to be run through: the parser, the pull reader in both of its encodings and the
// authoring scanner. A reader that accepts or refuses one of them otherwise is wrong.
//
// No text holds a zero unit: every reading of a file cuts its text at the first one, so no
// reader meets one.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace lumenpyx::testing {

struct GrammarCase {
    std::string name;
    std::u16string text;
    bool parses = false;  // Document::Parse answers 1
    // Where a refused text fails, as lint reports it: for a text whose root is an array ("["
    // first after blanks) the array reading's error, for any other the document's.
    std::int32_t code = 0;
    std::int32_t line = -1;
    std::int32_t column = -1;
    // The offset of the first container opened past the nesting limit, -1 when none is.
    std::int32_t tooDeep = -1;
    // A prefix of a text that reads: refused where it is cut, on its last line, within its last
    // five units (a cut escape) or at its end; code, line and column are not given.
    bool cutShort = false;
};

std::vector<GrammarCase> GrammarCases();

// Names the case in a failure's message.
void PrintTo(const GrammarCase& grammarCase, std::ostream* out);

// The case's name as a test's name: letters and digits, every other character "_".
std::string TestNameOf(const GrammarCase& grammarCase);

// True when the first unit after blanks is "[": the texts the pull reader reads on its own.
bool RootIsArray(const std::u16string& text);

}  // namespace lumenpyx::testing
