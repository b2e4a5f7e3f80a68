// Build tool: makes the user guide's folder from its page template, the
// settings' own descriptions and pictures of example curves that the
// window's plot control draws.
//
//   make_user_guide TEMPLATE OUT_FOLDER PICTURE_LIST
//
// OUT_FOLDER gets index.html and one PNG per pictured shape; PICTURE_LIST
// names each picture with its shape and where the plot area lies in it
// ("FILE<TAB>SHAPE<TAB>X Y WIDTH HEIGHT"), for the tests.
//
// The plot is a window, and the toolkit opens no window without a display:
// the build runs this tool on a private virtual display.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "device/permission_hint.h"
#include "hlv_version.h"
#include "plot/sensitivity_axes.h"
#include "plot/xy_plot.h"
#include "settings/curve_shapes.h"
#include "settings/response_curve.h"
#include "user_guide_settings.h"

namespace {

// The shapes the guide pictures, by their names in BuiltInShapes.
const char* const PICTURED_SHAPES[] = {"Soft", "Late start", "Capped output"};

std::string FileNameOf(const std::string& shapeName) {
  std::string name;
  for (char c : shapeName) name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + ".png";
}

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The shape's curve in the first sensor's colour over the straight Linear
// line, on the window's axes, at the plot's smallest size.
bool DrawShape(XYPlot& plot, const hlv::CurveShape& shape, const std::string& path, wxRect& area) {
  float x[hlv::CURVE_POINTS], y[hlv::CURVE_POINTS];
  hlv::ComputeResponseCurve(shape.params, x, y);
  const hlv::PlotPalette& palette = plot.GetPalette();
  const hlv::Rgb curve = palette.slots[0];
  const hlv::Rgb line = palette.grid;
  // The title is the control's name.
  plot.SetName(wxString::FromUTF8(shape.name));
  plot.AddCurve(x, y, hlv::CURVE_POINTS, 0, wxColour(curve.r, curve.g, curve.b), 2, wxPENSTYLE_SOLID);
  const float straight[2] = {0, 1};
  plot.AddCurve(straight, straight, 2, XYPLOT_APPEND, wxColour(line.r, line.g, line.b), 1, wxPENSTYLE_SHORT_DASH);
  SetUpSensitivityAxes(plot);
  plot.SetSize(plot.GetMinSize());
  plot.RenderBitmap();
  area = plot.GetPlotArea();
  return plot.GetCachedBitmap().ConvertToImage().SaveFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG);
}

int Run(const std::string& templatePath, const std::string& folder, const std::string& listPath) {
  std::string page;
  if (!ReadFile(templatePath, page)) {
    std::fprintf(stderr, "make_user_guide: cannot read %s\n", templatePath.c_str());
    return 1;
  }
  auto* frame = new wxFrame(nullptr, wxID_ANY, "guide");
  auto* plot = new XYPlot(frame, wxID_ANY);
  std::ofstream list(listPath);
  for (const char* name : PICTURED_SHAPES) {
    const hlv::CurveShape* shape = hlv::FindShape(hlv::BuiltInShapes(), name);
    if (!shape) {
      std::fprintf(stderr, "make_user_guide: there is no shape \"%s\"\n", name);
      return 1;
    }
    const std::string file = FileNameOf(shape->name);
    wxRect area;
    if (!DrawShape(*plot, *shape, folder + "/" + file, area)) {
      std::fprintf(stderr, "make_user_guide: cannot write %s/%s\n", folder.c_str(), file.c_str());
      return 1;
    }
    list << file << '\t' << shape->name << '\t' << area.x << ' ' << area.y << ' ' << area.width << ' '
         << area.height << '\n';
  }
  frame->Destroy();

  // "@SHAPE_SETTINGS:NAME@": what sets the shape apart, in the window's numbers.
  const std::string mark = "@SHAPE_SETTINGS:";
  for (std::size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at)) {
    const std::size_t end = page.find('@', at + mark.size());
    const std::string name = end == std::string::npos ? "" : page.substr(at + mark.size(), end - at - mark.size());
    const hlv::CurveShape* shape = hlv::FindShape(hlv::BuiltInShapes(), name);
    if (!shape) {
      std::fprintf(stderr, "make_user_guide: %s names no shape (\"%s\")\n", templatePath.c_str(), name.c_str());
      return 1;
    }
    const std::string settings = hlv::guide::Escaped(hlv::guide::ShapeSettings(*shape));
    page.replace(at, end + 1 - at, settings);
    at += settings.size();
  }
  ReplaceAll(page, "@VERSION@", HLV_VERSION);
  ReplaceAll(page, "@SETTINGS@", hlv::guide::SettingsSection());
  ReplaceAll(page, "@UDEV_HINT@", hlv::guide::Escaped(hlv::UdevRuleHint()));
  std::ofstream out(folder + "/index.html", std::ios::binary);
  out << page;
  out.close();
  if (!out || !list) {
    std::fprintf(stderr, "make_user_guide: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

class GuideApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc != 4) {
      std::fprintf(stderr, "usage: make_user_guide TEMPLATE OUT_FOLDER PICTURE_LIST\n");
      status = 2;
      return false;
    }
    wxInitAllImageHandlers();
    status = Run(argv[1].utf8_string(), argv[2].utf8_string(), argv[3].utf8_string());
    return true;
  }
  // No event loop: the work is done in OnInit.
  int OnRun() override { return status; }
  int status = 1;
};

}  // namespace

wxIMPLEMENT_APP_CONSOLE(GuideApp);
