// Text forms of what the reporter is given: UTF-8 of the UTF-16 strings, JSON string literals.
#pragma once

#include <string>

#include "lumenpyx/quill_client.h"

namespace rquill {

// UTF-8 of a zero-terminated UTF-16 string; a lone surrogate becomes U+FFFD, null is empty.
std::string Utf8Of(const QuillChar* text);

// A JSON string literal, quotes included, of UTF-8 text.
std::string JsonString(const std::string& utf8);

}  // namespace rquill
