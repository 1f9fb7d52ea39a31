/*
 * Tests one UTF-16 unit against a fixed set, without asking the locale; IniFile trims its lines
 * with it.
 */
#include "locations/wide_space.h"

namespace lumenpyx {

bool IsWideSpace(char16_t character) {
    switch (character) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case u' ':
        case u'\u0085':
        case u'\u00A0':
        case u'\u1680':
        case u'\u2028':
        case u'\u2029':
        case u'\u202F':
        case u'\u205F':
        case u'\u3000':
            return true;
        default:
            // U+200B, the zero width space, lies just past this range and counts as text.
            return character >= u'\u2000' && character <= u'\u200A';
    }
}

}  // namespace lumenpyx
