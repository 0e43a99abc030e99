#include "controls/quoted_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using namespace std::string_literals;

TEST(QuotedText, EscapesQuotesBackslashesAndControlCharacters) {
  // The NUL case needs the s literal: a string built from a plain char pointer would end at the
  // NUL.
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", R"("")"},
      {"/work/logs/log1700000000.csv", R"("/work/logs/log1700000000.csv")"},
      {R"(C:\work\logs\log1700000000.csv)", R"("C:\\work\\logs\\log1700000000.csv")"},
      {R"(a "b" 'c')", R"("a \"b\" 'c'")"},
      {"\\\"", R"("\\\"")"},
      {"tab\there\r\nnext", R"("tab\there\r\nnext")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"nul\0end"s, R"("nul\u{0}end")"},
      {"ログ/é", "\"ログ/é\""},  // UTF-8 passes as it is
      {" ~", R"(" ~")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quoted_text(c.text), c.quoted) << c.quoted;
}

}  // namespace
}  // namespace velmora
