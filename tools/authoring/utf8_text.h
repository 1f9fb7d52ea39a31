// The tools print UTF-8; the component's texts are UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace lumenpyx::authoring {

// Through the platform's converter; a lone surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view text);
// A path of the component's, as the system writes paths: where the separator is '/', the
// component's backslashes become '/', as the platform layer turns them when it opens the file.
std::string PathText(std::u16string_view path);
// The text in double quotation marks, for naming a layer or strategy in a message.
std::string Quoted(std::u16string_view text);

}  // namespace lumenpyx::authoring
