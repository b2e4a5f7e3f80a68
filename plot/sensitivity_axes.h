// The axes of the window's "Sensitivity" plot, which the user guide's
// pictures share so that they look like the window.
#pragma once

class XYPlot;

// Input and output on 0..1 (the curve's own scale), numbered 0..127 as the
// window shows them, a grid line every 16.
void SetUpSensitivityAxes(XYPlot& plot);
