/*
 * Checks that Bar::to_instance turns a bar into a column-major model matrix built from its scale
 * and position, with rotation left out, and copies its colour unchanged. The last test reads the
 * instance as raw floats to pin the layout the GPU reads: sixteen floats of matrix columns, then
 * four of colour.
 */
#include "scene/layers/bar.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Column = std::array<float, 4>;

TEST(BarTest, OriginWithUnitScaleGivesIdentityMatrix) {
  const BarInstance instance = Bar{.color = {0.25f, 0.25f, 0.25f, 0.0f}}.to_instance();
  EXPECT_EQ(instance.model[0], (Column{1, 0, 0, 0}));
  EXPECT_EQ(instance.model[1], (Column{0, 1, 0, 0}));
  EXPECT_EQ(instance.model[2], (Column{0, 0, 1, 0}));
  EXPECT_EQ(instance.model[3], (Column{0, 0, 0, 1}));
  EXPECT_EQ(instance.color, (Column{0.25f, 0.25f, 0.25f, 0.0f}));
}

TEST(BarTest, ScaleFirstThenTranslateAndRotationIgnored) {
  const Bar bar{.position = {0.5f, -0.25f, 0.0f},
                .rotation = {1.0f, 2.0f, 3.0f, 4.0f},
                .scale = {0.5f, 2.0f, 1.0f},
                .color = {0.0f, 0.05f, 0.0f, 0.5f}};
  const BarInstance instance = bar.to_instance();
  EXPECT_EQ(instance.model[0], (Column{0.5f, 0, 0, 0}));
  EXPECT_EQ(instance.model[1], (Column{0, 2.0f, 0, 0}));
  EXPECT_EQ(instance.model[2], (Column{0, 0, 1.0f, 0}));
  // Translation sits in the fourth column and is not multiplied by the scale on the diagonal, so
  // position (0.5, -0.25) comes through unchanged.
  EXPECT_EQ(instance.model[3], (Column{0.5f, -0.25f, 0.0f, 1.0f}));
  EXPECT_EQ(instance.color, (Column{0.0f, 0.05f, 0.0f, 0.5f}));
}

TEST(BarTest, InstanceBytesAreColumnsThenColour) {
  const BarInstance instance = Bar{.position = {7, 8, 9}, .color = {1, 2, 3, 4}}.to_instance();
  const auto* floats = reinterpret_cast<const float*>(&instance);
  EXPECT_EQ(floats[12], 7.0f);  // column 3 at byte 48
  EXPECT_EQ(floats[13], 8.0f);
  EXPECT_EQ(floats[14], 9.0f);
  EXPECT_EQ(floats[16], 1.0f);  // colour at byte 64
  EXPECT_EQ(floats[19], 4.0f);
}

}  // namespace
}  // namespace velmora
