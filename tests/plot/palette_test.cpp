#include "plot/palette.h"

#include <gtest/gtest.h>

namespace hlv {
namespace {

TEST(ContrastRatio, KnownPairs) {
  EXPECT_NEAR(ContrastRatio({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio({255, 255, 255}, {255, 255, 255}), 1.0, 1e-9);
  // The green and sky-blue curves on white, as the light plot draws them.
  EXPECT_NEAR(ContrastRatio({0, 191, 0}, {255, 255, 255}), 2.5, 0.1);
  EXPECT_NEAR(ContrastRatio({0, 191, 255}, {255, 255, 255}), 2.1, 0.1);
}

TEST(PlotPalette, EveryThemeReadsWell) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const PlotPalette p = MakePlotPalette(dark);
    EXPECT_GE(ContrastRatio(p.text, p.background), 4.5);
    EXPECT_GE(ContrastRatio(p.frame, p.background), 3.0);
    EXPECT_GE(ContrastRatio(p.grid, p.background), 1.5) << "the grid must still show";
    if (dark) {
      EXPECT_LT(RelativeLuminance(p.background), 0.05);
      for (size_t s = 0; s < p.slots.size(); ++s) EXPECT_GE(ContrastRatio(p.slots[s], p.background), 3.0) << "slot " << s;
    } else {
      EXPECT_EQ(p.slots, slotBaseColours);
    }
  }
}

TEST(PlotPalette, DarkCurvesKeepTheirHue) {
  const PlotPalette p = MakePlotPalette(true);
  // Lightening mixes towards white: the strongest channel stays the strongest.
  EXPECT_EQ(p.slots[0].r, 255);
  EXPECT_GT(p.slots[0].r, p.slots[0].g);
  EXPECT_GT(p.slots[1].g, p.slots[1].r);
  EXPECT_EQ(p.slots[2].b, 255);
  EXPECT_GT(p.slots[2].b, p.slots[2].r);
  // Colours that already reach 3:1 are left alone.
  EXPECT_EQ(LightenToContrast({255, 0, 0}, {36, 36, 36}, 3.0), (Rgb{255, 0, 0}));
}

// The live readings are text in the slots' colours on the window's ground,
// light or dark: each must read at 4.5:1 and keep its hue.
TEST(MixToContrast, SlotColouredTextReadsOnEveryGround) {
  const Rgb grounds[] = {{255, 255, 255}, {246, 245, 244}, {53, 53, 53}, {36, 36, 36}, {0, 0, 0}};
  auto strongest = [](const Rgb& c) { return c.r >= c.g && c.r >= c.b ? 0 : c.g >= c.b ? 1 : 2; };
  for (const Rgb& ground : grounds) {
    for (const Rgb& colour : slotBaseColours) {
      SCOPED_TRACE(testing::Message() << "(" << colour.r << "," << colour.g << "," << colour.b << ") on ("
                                      << ground.r << "," << ground.g << "," << ground.b << ")");
      const Rgb text = MixToContrast(colour, ground, 4.5);
      EXPECT_GE(ContrastRatio(text, ground), 4.5);
      EXPECT_EQ(strongest(text), strongest(colour));
      if (ContrastRatio(colour, ground) >= 4.5) {
        EXPECT_EQ(text, colour) << "already readable";
      }
    }
  }
  // Darkened on light grounds, lightened on dark ones.
  EXPECT_LT(MixToContrast({0, 191, 0}, {255, 255, 255}, 4.5).g, 191);
  EXPECT_GT(MixToContrast({0, 0, 255}, {36, 36, 36}, 4.5).r, 0);
}

TEST(SlotMarkerShape, EverySlotHasItsOwnShape) {
  EXPECT_NE(SlotMarkerShape(0), SlotMarkerShape(1));
  EXPECT_NE(SlotMarkerShape(1), SlotMarkerShape(2));
  EXPECT_NE(SlotMarkerShape(2), SlotMarkerShape(3));
  EXPECT_NE(SlotMarkerShape(0), SlotMarkerShape(3));
  EXPECT_NE(SlotMarkerShape(0), SlotMarkerShape(2));
  EXPECT_NE(SlotMarkerShape(1), SlotMarkerShape(3));
}

}  // namespace
}  // namespace hlv
