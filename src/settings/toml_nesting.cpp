#include "settings/toml_nesting.hpp"

namespace velmora {
namespace {

// The scan's place in the text: where it is, on which line, and the deepest level so far.
struct Scan {
  std::string_view text;
  size_t at = 0;
  size_t line = 1;
  Nesting deepest{};

  bool done() const { return at >= text.size(); }
  bool next_is(std::string_view what) const { return text.substr(at, what.size()) == what; }
  void reach(size_t depth) {
    if (depth > deepest.depth) deepest = {depth, line};
  }
  void step() {
    if (text[at] == '\n') ++line;
    ++at;
  }

  // From the quote at `at` to just past the string's end: basic strings take escapes, literal
  // ones do not, and only the triple-quoted ones span lines.
  void skip_string() {
    const char quote = text[at];
    const std::string_view triple = quote == '"' ? "\"\"\"" : "'''";
    const bool multi_line = next_is(triple);
    at += multi_line ? 3 : 1;
    while (!done()) {
      if (multi_line && next_is(triple)) {
        at += 3;
        // A closing quote or two may stand right before the delimiter's own three.
        for (int extra = 0; extra < 2 && !done() && text[at] == quote; ++extra)
          ++at;
        return;
      }
      if (!multi_line && (text[at] == quote || text[at] == '\n')) {
        if (text[at] == quote) ++at;
        return;
      }
      if (quote == '"' && text[at] == '\\' && at + 1 < text.size()) step();
      step();
    }
  }

  void skip_comment() {
    while (!done() && text[at] != '\n')
      ++at;
  }
};

}  // namespace

Nesting deepest_nesting(std::string_view text) {
  Scan scan{.text = text};
  size_t open = 0;         // arrays and inline tables around this place
  size_t dots = 0;         // dots of the key (or number) being read
  bool line_start = true;  // nothing but blanks since the line began
  bool in_header = false;  // within a [table] or [[array of tables]] header
  while (!scan.done()) {
    const char c = text[scan.at];
    const bool first_on_line = line_start;
    if (c == '\n') {
      line_start = true;
      dots = 0;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      line_start = false;
    }
    switch (c) {
      case '#':
        scan.skip_comment();
        continue;
      case '"':
      case '\'':
        scan.skip_string();
        scan.reach(open + dots + 1);
        continue;
      case '.':
        ++dots;
        scan.reach(open + dots + 1);
        break;
      case '[':
        if (first_on_line && open == 0) {
          in_header = true;
          if (scan.next_is("[[")) ++scan.at;
        } else {
          ++open;
          scan.reach(open);
        }
        dots = 0;
        break;
      case '{':
        ++open;
        scan.reach(open);
        dots = 0;
        break;
      case ']':
        if (in_header) {
          in_header = false;
          if (scan.next_is("]]")) ++scan.at;
        } else if (open > 0) {
          --open;
        }
        dots = 0;
        break;
      case '}':
        if (open > 0) --open;
        dots = 0;
        break;
      case '=':
      case ',':
        dots = 0;
        break;
      default:
        break;
    }
    scan.step();
  }
  return scan.deepest;
}

}  // namespace velmora
