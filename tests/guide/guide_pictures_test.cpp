// The guide's pictures, as the build drew them, show the curves of the
// shapes they are named after.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/init.h>

#include "settings/curve_shapes.h"
#include "settings/response_curve.h"

namespace hlv::test {
namespace {

struct Picture {
  std::string file, shape;
  int x = 0, y = 0, width = 0, height = 0;  // the plot area
};

std::vector<Picture> Pictures() {
  std::vector<Picture> pictures;
  std::ifstream list(HLV_USER_GUIDE_PICTURES);
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    Picture p;
    std::getline(fields, p.file, '\t');
    std::getline(fields, p.shape, '\t');
    fields >> p.x >> p.y >> p.width >> p.height;
    pictures.push_back(p);
  }
  return pictures;
}

// The curves are drawn in the first sensor's colour, red on the light plot;
// its edges are blended into the ground.
bool RedAround(const wxImage& image, int x, int y) {
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= image.GetWidth() || py >= image.GetHeight()) continue;
      if (image.GetRed(px, py) > 200 && image.GetGreen(px, py) < 90 && image.GetBlue(px, py) < 90) return true;
    }
  }
  return false;
}

class GuidePictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { wxInitAllImageHandlers(); }
  wxInitializer toolkit;
};

TEST_F(GuidePictures, EachShowsItsShapesCurveAndNoOther) {
  const std::vector<Picture> pictures = Pictures();
  std::vector<std::string> shapes;
  for (const Picture& p : pictures) shapes.push_back(p.shape);
  EXPECT_EQ(shapes, (std::vector<std::string>{"Soft", "Late start", "Capped output"}));

  for (const Picture& picture : pictures) {
    SCOPED_TRACE(picture.file);
    wxImage image;
    ASSERT_TRUE(image.LoadFile(std::string(HLV_USER_GUIDE_DIR) + "/" + picture.file, wxBITMAP_TYPE_PNG));
    ASSERT_GT(picture.width, 100);
    ASSERT_GT(picture.height, 100);
    // Each shape's curve runs where the plot puts its points; the other
    // shapes' curves (Linear among them) are not there.
    for (const CurveShape& shape : BuiltInShapes()) {
      float x[CURVE_POINTS], y[CURVE_POINTS];
      ComputeResponseCurve(shape.params, x, y);
      int missing = 0;
      for (int i = 0; i < CURVE_POINTS; ++i) {
        const int px = picture.x + static_cast<int>(x[i] * picture.width);
        const int py = picture.y + static_cast<int>((1 - y[i]) * picture.height);
        if (!RedAround(image, px, py)) ++missing;
      }
      if (shape.name == picture.shape) {
        EXPECT_EQ(missing, 0) << "points of " << shape.name << " not drawn";
      } else {
        EXPECT_GT(missing, CURVE_POINTS / 10) << "the curve of " << shape.name << " is drawn";
      }
    }
  }
}

}  // namespace
}  // namespace hlv::test
