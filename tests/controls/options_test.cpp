// Labels and equality of the Config page's option values.

#include "controls/options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

using etw::Provider;

// A program's label is its id, one space and its name, whose UTF-8 bytes are kept as they are;
// encodings and providers each have a fixed label.
TEST(OptionLabel, EveryOptionType) {
  EXPECT_EQ(option_label(TargetProgram{4242, "game.exe"}), "4242 game.exe");
  EXPECT_EQ(option_label(TargetProgram{7, "my game ゲーム.exe"}), "7 my game ゲーム.exe");
  // A default program has id 0 and an empty name, so its label still ends in the separating space.
  EXPECT_EQ(option_label(TargetProgram{}), "0 ");
  EXPECT_EQ(option_label(Encode::Utf8), "UTF-8");
  EXPECT_EQ(option_label(Encode::Utf8N), "UTF-8N");
  const struct {
    Provider provider;
    const char* label;
  } providers[] = {{Provider::D3D9, "d3d9"},
                   {Provider::DXGKRNL, "dxgkrnl"},
                   {Provider::DXGI, "dxgi"},
                   {Provider::DwmCore, "dwm_core"},
                   {Provider::Default, "default"}};
  for (const auto& p : providers)
    EXPECT_EQ(option_label(p.provider), p.label);
}

// The selected program is found among the options only when both id and name match.
TEST(OptionEquality, AProgramMatchesByIdAndName) {
  // Two options that share a name and differ only in id.
  const std::vector<TargetProgram> options{{100, "game.exe"}, {200, "game.exe"}};
  auto row = [&](const TargetProgram& selected) {
    // std::find uses the type's equality; when nothing matches it returns end, so the row is
    // options.size(), here 2.
    return std::find(options.begin(), options.end(), selected) - options.begin();
  };
  EXPECT_EQ(row({200, "game.exe"}), 1);
  // The labels differ too, so the two rows read apart in the pick list.
  EXPECT_NE(option_label(options[0]), option_label(options[1]));
  EXPECT_EQ(row({300, "game.exe"}), 2) << "another id: no row";
  // The name comparison is case-sensitive: "Game.exe" does not match "game.exe".
  EXPECT_EQ(row({100, "Game.exe"}), 2) << "another name: no row";
}

}  // namespace
}  // namespace velmora
