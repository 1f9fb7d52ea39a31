// White space of UTF-16 text, classified the same way on every build.
#pragma once

namespace lumenpyx {

// True for the characters with the Unicode White_Space property: tab, line feed, vertical tab,
// form feed, carriage return, space, next line (U+0085), no-break space (U+00A0), ogham space
// mark (U+1680), the spaces U+2000 to U+200A, line and paragraph separators (U+2028, U+2029),
// narrow no-break space (U+202F), medium mathematical space (U+205F) and ideographic space
// (U+3000). The C runtimes' iswspace differ between builds and locales; the set is written out
// here so that both builds trim alike.
bool IsWideSpace(char16_t character);

}  // namespace lumenpyx
