// Track events: what the plot reports while the mouse moves over it and when
// the mouse leaves it.
#include <vector>

#include "plot_fixture.h"

namespace plottest {
namespace {

class TrackTest : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    // Command events climb to the frame, so listen there.
    frame->Bind(EVT_XYPLOT_TRACK, [this](XYPlotTrackEvent& event) {
      EXPECT_EQ(event.GetEventObject(), plot);
      EXPECT_EQ(event.GetId(), plot->GetId());
      received.push_back(event);
    });
  }

  void Send(wxEventType type, const wxPoint& at) {
    wxMouseEvent mouse(type);
    mouse.SetPosition(at);
    mouse.SetEventObject(plot);
    plot->GetEventHandler()->ProcessEvent(mouse);
  }

  std::vector<XYPlotTrackEvent> received;
};

TEST_F(TrackTest, EverySeriesReportsTheSegmentUnderTheMouse) {
  SetPlotArea(418, 418);
  AddDiagonalCurves(4);
  // Half-way across a 418-pixel plot area is data x 0.5.
  Send(wxEVT_MOTION, wxPoint(marginX + 209, marginY + 100));
  ASSERT_EQ(received.size(), 1u);
  const XYPlotTrackEvent& event = received[0];
  EXPECT_TRUE(event.IsInside());
  ASSERT_EQ(event.GetIndices().size(), 4u);
  ASSERT_EQ(event.GetFractions().size(), 4u);
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(event.GetIndices()[s], 63 + 128 * s);
    EXPECT_NEAR(event.GetFractions()[s], 0.5, 1e-4);
  }
}

TEST_F(TrackTest, SegmentsAtAndBeyondTheEndsOfASeries) {
  SetPlotArea(418, 418);
  const float xs[] = {0.25f, 0.5f, 0.75f}, ys[] = {0, 0, 0};
  plot->AddCurve(xs, ys, 3, XYPLOT_REFRESH, *wxRED, 2, wxPENSTYLE_SOLID);
  struct Case {
    int column;  // pixels from the frame's left edge; 418 is data x 1
    int index;
    double fraction;
  };
  const Case cases[] = {
      {0, 0, -1},        // left of the first point: first segment, negative
      {418 / 4, 0, -0.0048},  // 104.5 rounds down, just before the first point
      {209, 0, 1},       // exactly on the middle point: the segment to its left
      {313, 1, 0.9952},  // 313 / 418 = 0.7488
      {418, 1, 2},       // right of the last point: last segment, above 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    received.clear();
    Send(wxEVT_MOTION, wxPoint(marginX + c.column, marginY + 50));
    ASSERT_EQ(received.size(), 1u);
    ASSERT_EQ(received[0].GetIndices().size(), 1u);
    EXPECT_EQ(received[0].GetIndices()[0], c.index);
    EXPECT_NEAR(received[0].GetFractions()[0], c.fraction, 1e-3);
  }
}

TEST_F(TrackTest, TheFrameIsInsideTheMarginIsNot) {
  SetPlotArea(300, 200);
  AddDiagonalCurves(2);
  struct Case {
    int dx, dy;  // from the plot area's top-left corner
    bool inside;
  };
  const Case cases[] = {
      {0, 100, true},   {-1, 100, false}, {300, 100, true}, {301, 100, false},
      {150, 0, true},   {150, -1, false}, {150, 200, true}, {150, 201, false},
      {0, 0, true},     {300, 200, true}, {-marginX, -marginY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    received.clear();
    Send(wxEVT_MOTION, wxPoint(marginX + c.dx, marginY + c.dy));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].IsInside(), c.inside);
    EXPECT_EQ(received[0].GetIndices().size(), c.inside ? 2u : 0u);
    EXPECT_EQ(received[0].GetFractions().size(), c.inside ? 2u : 0u);
  }
}

TEST_F(TrackTest, LeavingSendsOneEmptyEvent) {
  AddDiagonalCurves(4);
  Send(wxEVT_LEAVE_WINDOW, wxPoint(marginX + 10, marginY + 10));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_FALSE(received[0].IsInside());
  EXPECT_TRUE(received[0].GetIndices().empty());
  EXPECT_TRUE(received[0].GetFractions().empty());
}

TEST(XYPlotTrackEventTest, CloneCopiesTheReport) {
  XYPlotTrackEvent event(EVT_XYPLOT_TRACK, 7);
  EXPECT_FALSE(event.IsInside());
  EXPECT_TRUE(event.GetIndices().empty());
  wxEvent* copy = event.Clone();
  EXPECT_STREQ(copy->GetClassInfo()->GetClassName(), L"XYPlotTrackEvent");
  EXPECT_EQ(copy->GetEventType(), EVT_XYPLOT_TRACK);
  EXPECT_EQ(copy->GetId(), 7);
  delete copy;
}

}  // namespace
}  // namespace plottest
