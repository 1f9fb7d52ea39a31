// Text conversion on POSIX: UTF-8 by the shared converter, ANSI as Windows-1252 through iconv.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::posix {

bool MultiByteToUtf16(CodePage codePage, std::string_view bytes, std::u16string& text);
bool Utf16ToUtf8(std::u16string_view text, std::string& bytes);

}  // namespace lumenpyx::platform::posix
