#pragma once
// How deeply a TOML text nests, found by a scan that only skips strings and comments, so that a
// text nested deeper than the parser can take is refused before the parser sees it.

#include <cstddef>
#include <string_view>

namespace velmora {

// The deepest level a text reaches and the line (from 1) where it first does. A level is an
// array or inline table open around a place, or a part of a dotted key or table header; a
// number's decimal point may count as one more, which a generous limit allows for.
struct Nesting {
  size_t depth = 0;
  size_t line = 1;
};
Nesting deepest_nesting(std::string_view text);

}  // namespace velmora
