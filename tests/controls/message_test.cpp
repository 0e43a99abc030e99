/*
 * These tests check the panel's Message variant and the number texts its debug form uses. The
 * variant indices fix the order of the alternatives, and the debug text is the alternative's name
 * followed by its payload in parentheses. Plain numbers use the shortest text that reads back to
 * the same value, with no exponent; the debug form also always shows a fractional part.
 */
#include "controls/message.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "controls/number_text.hpp"

namespace velmora {
namespace {

TEST(Message, VariantsAreTaggedInTheirOrder) {
  // There are 16 alternatives; adding or reordering one changes the indices checked below.
  EXPECT_EQ(std::variant_size_v<Message>, 16u);
  EXPECT_EQ(Message(msg::BackgroundColorChanged{}).index(), 0u);
  EXPECT_EQ(Message(msg::EventOccurred{ui::CloseRequested{}}).index(), 1u);
  EXPECT_EQ(Message(msg::ProviderSelected{}).index(), 10u);
  EXPECT_EQ(Message(msg::FrameTime{}).index(), 14u);
  EXPECT_EQ(Message(msg::Close{}).index(), 15u);
}

TEST(Message, DebugFormIsTheVariantNameWithItsPayload) {
  const struct {
    Message message;
    std::string text;
  } cases[] = {
      {msg::Toggle{}, "Toggle"},
      {msg::InputSubmitted2{}, "InputSubmitted2"},
      {msg::Close{}, "Close"},
      {msg::FrameTime{166'667.0}, "FrameTime(166667.0)"},
      {msg::FrameTime{166'666.7}, "FrameTime(166666.7)"},
      {msg::ProviderSelected{etw::Provider::DXGI}, "ProviderSelected(DXGI)"},
      {msg::InputChanged1{"6\"0"}, "InputChanged1(\"6\\\"0\")"},
      {msg::EncodeSelected{Encode::Utf8N}, "EncodeSelected(Utf8N)"},
      {msg::BackendSelected{Backend::Dx11}, "BackendSelected(Dx11)"},
      {msg::ProgramSelected{{4242, "game.exe"}},
       "ProgramSelected(" + debug_text(TargetProgram{4242, "game.exe"}) + ")"},
      {msg::EventOccurred{ui::CloseRequested{}},
       "EventOccurred(" + ui::debug_string(ui::Event{ui::CloseRequested{}}) + ")"},
  };
  // Whole values get ".0" in the debug form, so 166667.0 keeps its zero, while 166666.7 keeps its
  // shortest digits; string payloads are quoted, with inner quotes escaped.
  for (const auto& c : cases)
    EXPECT_EQ(debug_string(c.message), c.text);
}

TEST(NumberText, ShortestRoundTripWithoutExponent) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* plain;
    const char* debug;
  } cases[] = {
      {60.0, "60", "60.0"},
      {59.94, "59.94", "59.94"},
      {0.1, "0.1", "0.1"},
      {1e21, "1000000000000000000000", "1000000000000000000000.0"},
      {inf, "inf", "inf"},
      {-5.0, "-5", "-5.0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plain_number(c.value), c.plain);
    EXPECT_EQ(debug_number(c.value), c.debug);
  }
  // An optional is None when empty and Some(...) around the debug number otherwise.
  EXPECT_EQ(debug_optional(std::nullopt), "None");
  EXPECT_EQ(debug_optional(60.0), "Some(60.0)");
}

}  // namespace
}  // namespace velmora
