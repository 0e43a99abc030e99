// Plain value types of the toolkit: geometry, colours, lengths, alignment, commands and cursor
// kinds.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace velmora::ui {

struct Point {
  float x = 0.0F;
  float y = 0.0F;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  float width = 0.0F;
  float height = 0.0F;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Vector {
  float x = 0.0F;
  float y = 0.0F;
  friend bool operator==(const Vector&, const Vector&) = default;
};

struct Rectangle {
  float x = 0.0F;
  float y = 0.0F;
  float width = 0.0F;
  float height = 0.0F;
  bool contains(Point p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

// Straight-alpha colour, components 0 to 1, the red, green and blue values sRGB-encoded.
struct Color {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
  float a = 1.0F;

  static constexpr Color black() { return {0.0F, 0.0F, 0.0F, 1.0F}; }
  static constexpr Color white() { return {1.0F, 1.0F, 1.0F, 1.0F}; }
  static constexpr Color transparent() { return {0.0F, 0.0F, 0.0F, 0.0F}; }
  // Three bytes (and an optional alpha from 0 to 1), each divided by 255.
  static constexpr Color from_rgb8(std::uint8_t r, std::uint8_t g, std::uint8_t b, float a = 1.0F) {
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F,
            static_cast<float>(b) / 255.0F, a};
  }
  friend bool operator==(const Color&, const Color&) = default;
};

// "Color { r: 1.0, g: 1.0, b: 1.0, a: 1.0 }"
std::string debug_string(const Color& color);

// How a widget sizes itself along one axis.
class Length {
 public:
  enum class Kind : std::uint8_t { Shrink, Fill, Units };

  static constexpr Length shrink() { return Length(Kind::Shrink, 0); }
  static constexpr Length fill() { return Length(Kind::Fill, 1); }
  // Shares the leftover space with the other fill lengths in proportion to `portion`.
  static constexpr Length fill_portion(std::uint16_t portion) {
    return Length(Kind::Fill, portion);
  }
  static constexpr Length units(std::uint16_t units) { return Length(Kind::Units, units); }

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_fill() const { return kind_ == Kind::Fill; }
  // The fill portion (Fill), the fixed size (Units) or 0 (Shrink).
  constexpr std::uint16_t value() const { return value_; }
  friend bool operator==(const Length&, const Length&) = default;

 private:
  constexpr Length(Kind kind, std::uint16_t value) : kind_(kind), value_(value) {}
  Kind kind_;
  std::uint16_t value_;
};

struct Padding {
  float top = 0.0F;
  float right = 0.0F;
  float bottom = 0.0F;
  float left = 0.0F;

  constexpr Padding() = default;
  constexpr Padding(float all) : top(all), right(all), bottom(all), left(all) {}  // NOLINT
  constexpr Padding(float top_, float right_, float bottom_, float left_)
      : top(top_), right(right_), bottom(bottom_), left(left_) {}
  constexpr float horizontal() const { return left + right; }
  constexpr float vertical() const { return top + bottom; }
  friend bool operator==(const Padding&, const Padding&) = default;
};

// Placement of children along the cross axis of a row or column, or of a container's content.
enum class Alignment : std::uint8_t { Start, Center, End, Fill };

// What an update hands back to the runtime to run later. Nothing is ever run here, so a
// command carries no work; the type keeps the program interface's shape.
struct Command {
  static Command none() { return {}; }
  static Command batch(Command, Command) { return {}; }
};

// The cursor the user interface wants over the window.
enum class MouseInteraction : std::uint8_t {
  Idle,
  Pointer,
  Grab,
  Text,
  Crosshair,
  Working,
  Grabbing,
  ResizingHorizontally,
  ResizingVertically,
  NotAllowed,
};

const char* debug_name(MouseInteraction interaction);

// The surface the user interface is drawn on: its physical size and the window's scale factor.
// Widgets work in logical units, the physical size divided by the scale factor.
class Viewport {
 public:
  Viewport() = default;
  Viewport(std::uint32_t physical_width, std::uint32_t physical_height, double scale_factor)
      : width_(physical_width), height_(physical_height), scale_factor_(scale_factor) {}

  std::uint32_t physical_width() const { return width_; }
  std::uint32_t physical_height() const { return height_; }
  double scale_factor() const { return scale_factor_; }
  Size logical_size() const {
    return {static_cast<float>(width_ / scale_factor_),
            static_cast<float>(height_ / scale_factor_)};
  }
  friend bool operator==(const Viewport&, const Viewport&) = default;

 private:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  double scale_factor_ = 1.0;
};

}  // namespace velmora::ui
