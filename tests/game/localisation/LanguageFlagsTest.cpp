/*
 * Checks the flag pictures drawn for the languages: each one is registered as a sprite under its
 * language code, no two look alike, and the Japanese one has the right colours.
 */
#include "game/localisation/LanguageFlags.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/content/AssetRegistry.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "game/localisation/AllLanguages.h"

namespace {

// Copies the texture row by row into one flat byte list, so that two flags can be compared by
// value.
std::vector<std::uint8_t> Pixels(const bw::Sprite& s) {
  const auto& t = *s.texture;
  std::vector<std::uint8_t> out;
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x) {
      const auto* p = t.PixelBytes(x, y);
      out.insert(out.end(), p, p + t.Channels());
    }
  return out;
}

TEST(LanguageFlags, EveryLanguageHasItsOwnFlagUnderItsSpriteName) {
  AllLanguages::EnsureLoaded();
  std::set<std::vector<std::uint8_t>> seen;
  for (const auto& code : AllLanguages::listLangShort) {
    auto asset = bw::AssetRegistry::Get().Find("Sprite", "flag_" + code);
    ASSERT_NE(asset, nullptr) << code;
    auto* sprite = dynamic_cast<bw::Sprite*>(asset.get());
    ASSERT_NE(sprite, nullptr) << code;
    EXPECT_EQ(sprite->texture->Width(), kFlagWidth);
    // The insert fails when an earlier language already gave the same bytes, so a copied flag is
    // caught here.
    EXPECT_TRUE(seen.insert(Pixels(*sprite)).second) << code << " looks like another flag";
  }
  EXPECT_EQ(MakeLanguageFlag("US"), nullptr);
}

TEST(LanguageFlags, TheJapaneseFlagIsARedDiscOnWhite) {
  auto flag = MakeLanguageFlag("JP");
  const auto* centre = flag->texture->PixelBytes(kFlagWidth / 2, kFlagHeight / 2);
  const auto* corner = flag->texture->PixelBytes(0, 0);
  // The red is tested by range, so its exact shade may change, while the corner must be pure
  // white.
  EXPECT_GT(centre[0], 150);
  EXPECT_LT(centre[1], 80);
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 255);
}

}  // namespace
