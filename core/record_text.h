// Text of records: the layout of free-form and formatted records, built into
// memory without touching any unit. Shared by the record layer's writers and
// the pure text builders of record.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

namespace rec::text {

// Appends the text of a real in a free-form record: a blank, the sign
// position, then nine significant digits of the exact value.
void append_real(std::string& out, float v);

// Appends the w-column field of Fw.d (halfway rounds away from zero).
void append_f(std::string& out, float v, int w, int d);
// Appends the w-column field of Iw.
void append_i(std::string& out, std::int32_t v, int w);

// Appends the free-form records of the items, each ended by '\n'.
void append_freeform(std::string& out, std::span<const Item> items);

// A parsed format text. Descriptors are F, I and A with repeat counts and
// parenthesised sub-lists with repeat counts.
struct FormatNode {
  enum class Kind : std::uint8_t { F, I, A, Group };
  Kind kind = Kind::A;
  int repeat = 1;
  int w = 0;  // field width; 0 for a bare A
  int d = 0;  // digits after the point for F
  std::vector<FormatNode> children;  // Group only
};
struct Format {
  std::vector<FormatNode> nodes;
  std::size_t reversion = 0;  // where the format text is used again when items remain
  bool has_data = false;      // holds at least one data descriptor
};

// Parses a format text; throws std::invalid_argument for a text it cannot read.
Format parse_format(std::string_view text);
// The parsed form of a format text, kept for later writes with the same text.
const Format& cached_format(std::string_view text);

// Appends the formatted records of the items, each ended by '\n'.
void append_formatted(std::string& out, const Format& format, std::span<const Item> items);

}  // namespace rec::text
