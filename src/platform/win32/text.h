// Text conversion through MultiByteToWideChar and WideCharToMultiByte.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lumenpyx::platform::win32 {

bool MultiByteToUtf16(CodePage codePage, std::string_view bytes, std::u16string& text);
bool Utf16ToUtf8(std::u16string_view text, std::string& bytes);

}  // namespace lumenpyx::platform::win32
