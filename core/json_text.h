// JSON text: a string as a JSON string literal. The programs' descriptions
// and exactfit's are written with it.
#pragma once

#include <string>
#include <string_view>

namespace json_text {

// `s` in double quotes, with quotes, backslashes and control characters escaped.
std::string json_string(std::string_view s);

}  // namespace json_text
