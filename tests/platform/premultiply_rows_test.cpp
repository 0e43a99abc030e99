// The premultiplication both window presenters apply on the way to the compositor.
#include "platform/window/premultiply_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora::platform {
namespace {

TEST(PremultiplyRows, EveryByteTimesEveryAlphaIsRoundedToNearest) {
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t a = 0; a < 256; ++a) {
      // c * a / 255 + 1/2, rounded down; no product of bytes falls exactly half-way.
      const uint32_t want = (2 * c * a + 255) / 510;
      ASSERT_EQ(times_alpha(c, a), want) << c << " * " << a;
    }
}

TEST(PremultiplyRows, ColoursTakeTheirAlphaWhichStays) {
  struct Case {
    uint8_t in[4];
    uint8_t out[4];
  };
  const Case cases[] = {
      {{0, 0, 0, 64}, {0, 0, 0, 64}},  // the pages' background
      {{255, 255, 255, 128}, {128, 128, 128, 128}},
      {{188, 188, 188, 128}, {94, 94, 94, 128}},  // sRGB-encoded 0.5 at half alpha
      {{200, 100, 50, 0}, {0, 0, 0, 0}},          // fully transparent colours vanish
      {{10, 20, 30, 255}, {10, 20, 30, 255}},     // opaque ones stay
  };
  for (const Case& c : cases) {
    uint8_t out[4] = {};
    premultiply_rows(c.in, 4, out, 4, 1, 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(out[i], c.out[i]) << "byte " << i << " of " << int(c.in[0]) << "," << int(c.in[1])
                                  << "," << int(c.in[2]) << "," << int(c.in[3]);
  }
}

TEST(PremultiplyRows, ReadsAndWritesEachRowAtItsOwnStride) {
  // Read-back rows are padded to 256 bytes; the window's rows are not.
  constexpr uint32_t kWidth = 3, kHeight = 2, kIn = 256, kOut = kWidth * 4 + 4;
  std::vector<uint8_t> in(kIn * kHeight, 0xEE);
  for (uint32_t y = 0; y < kHeight; ++y)
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &in[y * kIn + x * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(10 * (y * kWidth + x + 1));
    }
  std::vector<uint8_t> out(kOut * kHeight, 0x11);
  premultiply_rows(in.data(), kIn, out.data(), kOut, kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t a = static_cast<uint8_t>(10 * (y * kWidth + x + 1));
      for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[y * kOut + x * 4 + i], a) << x << "," << y;
    }
    for (uint32_t i = kWidth * 4; i < kOut; ++i)
      EXPECT_EQ(out[y * kOut + i], 0x11) << "padding of row " << y;
  }
}

}  // namespace
}  // namespace velmora::platform
