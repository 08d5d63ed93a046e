// A mesh displaced by a heightmap at its file's uvs, and its normals chosen
// by --normals, end to end: a uv seam cracks and its finding says so, the
// same mesh welded (one uv a position) does not, and a file of face normals
// keeps PN triangles and Phong tessellation flat with a word on standard
// error until --normals smooth curves them.
#include "tessview_run.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <tuple>

namespace {

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args)
    text += (text.empty() ? "" : " ") + a;
  return text;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The crack lines of a --check run's output.
std::vector<std::string> crackLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("crack: ", 0) == 0)
      lines.push_back(line);
  return lines;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A grey ramp along u: 0 at u = 0, white at u = 1, so the two sides of a
// seam between u = 0 and u = 1 are displaced as far apart as the map allows.
bool writeRamp(const std::string& path) {
  const int width = 16, height = 4;
  std::vector<png_byte> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(static_cast<png_byte>(x * 17));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = width;
  png.height = height;
  png.format = PNG_FORMAT_GRAY;
  return png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// The vertices of an octahedron split once (each face into 4) as an ASCII
// STL file: every corner gets its face's normal, as STL has it.
std::string faceNormalStl() {
  struct P {
    double x, y, z;
  };
  auto unit = [](P p) {
    const double l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return P{p.x / l, p.y / l, p.z / l};
  };
  auto mid = [&](P a, P b) { return unit({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}); };
  const P v[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                           {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  std::string text = "solid octahedron\n";
  char line[256];
  auto facet = [&](P a, P b, P c) {
    const P e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
    const P n =
        unit({e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x});
    std::snprintf(line, sizeof line, " facet normal %.9g %.9g %.9g\n  outer loop\n", n.x, n.y, n.z);
    text += line;
    for (const P& p : {a, b, c}) {
      std::snprintf(line, sizeof line, "   vertex %.9g %.9g %.9g\n", p.x, p.y, p.z);
      text += line;
    }
    text += "  endloop\n endfacet\n";
  };
  for (const auto& f : faces) {
    const P a = v[f[0]], b = v[f[1]], c = v[f[2]];
    const P ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    facet(a, ab, ca);
    facet(ab, b, bc);
    facet(ca, bc, c);
    facet(ab, bc, ca);
  }
  return text + "endsolid octahedron\n";
}

const char* const kFlatNotice =
    "tessview: the mesh's normals are its faces' own, so the %s surface "
    "stays flat; --normals smooth smooths it\n";

std::string flatNotice(const std::string& surface) {
  char text[256];
  std::snprintf(text, sizeof text, kFlatNotice, surface.c_str());
  return text;
}

// The pixels where two pictures of one size differ by more than 8 in a
// channel (a curved surface changes many; rounding along edges a few).
int pixelsApart(const Image& a, const Image& b) {
  int apart = 0;
  for (size_t i = 0; i + 2 < a.rgb.size() && i + 2 < b.rgb.size(); i += 3)
    for (size_t k = i; k < i + 3; ++k)
      if (std::abs(int(a.rgb[k]) - int(b.rgb[k])) > 8) {
        ++apart;
        break;
      }
  return apart;
}

// The pixels brighter than the background.
int pixelsLit(const Image& image) {
  int lit = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      lit += image.lit(x, y) ? 1 : 0;
  return lit;
}

// On an API: Vulkan with its validation layer on.
class OnApi : public ::testing::Test {
protected:
  void useApi(const std::string& name) {
    api = name;
    if (api == "vulkan")
      ::setenv("TESSVIEW_VULKAN_VALIDATION", "1", 1);
  }
  // tessview run in the test's folder on the fixture's API.
  RunResult onApi(const std::vector<std::string>& args) {
    return runTessview(plus({"--api", api}, args), dir.path.string());
  }
  TestFolder dir;
  std::string api;
};

// On each API (the test's parameter).
class TessviewMeshDisplacement : public OnApi, public ::testing::WithParamInterface<const char*> {
protected:
  void SetUp() override { useApi(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Apis, TessviewMeshDisplacement, ::testing::Values("gl", "vulkan"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// A mesh of the seam test: the shipped one or the welded, displaced by a
// height (none: not displaced), and whether its check finds cracks.
struct SeamRow {
  const char* name;
  bool welded;
  const char* height;
  bool cracks;
};

// A large height moves the seam's two sides further apart than a quarter of
// their length: still the same edge, still a crack.
const SeamRow kSeamRows[] = {
    {"seam", false, "0.05", true},     {"seam_far", false, "0.6", true},
    {"welded", true, "0.05", false},   {"welded_far", true, "0.6", false},
    {"undisplaced", false, "", false},
};

void PrintTo(const SeamRow& row, std::ostream* out) { *out << row.name; }

// One row on one surface and API a test, so that CTest runs them side by side.
using SeamCase = std::tuple<SeamRow, std::string, std::string>;
class TessviewMeshSeam : public OnApi, public ::testing::WithParamInterface<SeamCase> {
protected:
  void SetUp() override { useApi(std::get<2>(GetParam())); }
};

} // namespace

// The shipped cylinder's texture wraps once, so its column at angle 0 has
// u = 0 on one side and u = 1 on the other: displaced by a ramp along u it
// cracks there at any height, every crack line naming the seam; welded (the last column's
// uvs made the first's) it is watertight bit for bit on every surface, level
// and camera; and without a heightmap the seam is no crack at all.
TEST_P(TessviewMeshSeam, AUvSeamCracksAndTheWeldedMeshDoesNot) {
  const SeamRow& row = std::get<0>(GetParam());
  const std::string surface = std::get<1>(GetParam());
  ASSERT_TRUE(writeRamp(dir / "ramp.png"));
  const std::string shipped = std::string(TESSVIEW_EXAMPLES) + "/seam.obj";
  std::string mesh = shipped;
  if (row.welded) {
    std::string welded = fileText(shipped);
    const std::string lastColumn = "1/9/1 9/18/1";
    ASSERT_NE(welded.find(lastColumn), std::string::npos) << "seam.obj changed";
    welded.replace(welded.find(lastColumn), lastColumn.size(), "1/1/1 9/10/1");
    std::ofstream(dir / "welded.obj") << welded;
    mesh = "welded.obj";
  }
  std::vector<std::string> extra;
  if (*row.height != '\0')
    extra = {"--heightmap", "ramp.png", "--height", row.height};
  for (const char* level : {"3", "8", "17"})
    for (const char* camera : {"30,-40,1.5", "120,30,1.6"}) {
      const std::vector<std::string> args =
          plus({"--check", "--scene", "mesh", "--mesh", mesh, "--surface", surface, "--outer",
                level, "--inner", level, "--camera", camera},
               extra);
      const std::string name = joined(args);
      const RunResult run = onApi(args);
      const std::vector<std::string> cracks = crackLines(run.out);
      if (!row.cracks) {
        EXPECT_EQ(run.status, 0) << name << "\n" << run.out << run.err;
        EXPECT_EQ(cracks, std::vector<std::string>()) << name;
        continue;
      }
      EXPECT_EQ(run.status, 3) << name << "\n" << run.out << run.err;
      EXPECT_FALSE(cracks.empty()) << name << "\n" << run.out;
      for (const std::string& crack : cracks)
        EXPECT_TRUE(endsWith(crack, ", uv seam")) << name << ": " << crack;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , TessviewMeshSeam,
    ::testing::Combine(::testing::ValuesIn(kSeamRows),
                       ::testing::Values(std::string("flat"), std::string("pn"),
                                         std::string("phong")),
                       ::testing::Values(std::string("gl"), std::string("vulkan"))),
    [](const ::testing::TestParamInfo<SeamCase>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param) + "_" +
             std::get<2>(info.param);
    });

// The heightmap moves the mesh: the displaced picture differs from the
// plain one, and a height of 0 draws the plain one again.
TEST_P(TessviewMeshDisplacement, TheHeightmapMovesTheMeshAndHeightZeroDoesNot) {
  ASSERT_TRUE(writeRamp(dir / "ramp.png"));
  const std::string mesh = std::string(TESSVIEW_EXAMPLES) + "/seam.obj";
  auto render = [&](const std::vector<std::string>& extra, const std::string& out) {
    const std::vector<std::string> args =
        plus({"--render", out, "--fill", "--scene", "mesh", "--mesh", mesh, "--outer", "6",
              "--inner", "6", "--camera", "30,-40,1.5"},
             extra);
    const RunResult run = onApi(args);
    EXPECT_EQ(run.status, 0) << joined(args) << "\n" << run.err;
    return readPng(dir / out);
  };
  const Image plain = render({}, "plain.png");
  const Image raised = render({"--heightmap", "ramp.png", "--height", "0.2"}, "raised.png");
  const Image level = render({"--heightmap", "ramp.png", "--height", "0"}, "zero.png");
  ASSERT_GT(plain.width, 0);
  EXPECT_GT(pixelsApart(raised, plain), pixelsLit(plain) / 20);
  EXPECT_TRUE(level.rgb == plain.rgb) << pixelsApart(level, plain) << " pixels apart";
}

// Face normals from an STL file: PN triangles and Phong tessellation draw
// the flat mesh (but for rounding along a few edges: under 1% of its
// pixels, where smoothing changes over 10%) and say so once; --normals smooth curves them (the
// picture differs from the flat one) with no crack at tolerance 0, since
// every corner at one position then has the same normal; --normals flat and
// the flat surface say nothing.
TEST_P(TessviewMeshDisplacement, FaceNormalsStayFlatAndSaySoUntilSmoothed) {
  std::ofstream(dir / "faces.stl") << faceNormalStl();
  const std::vector<std::string> base = {"--scene", "mesh",    "--mesh", "faces.stl", "--outer",
                                         "8",       "--inner", "8",      "--camera",  "30,-40,1.2"};
  auto render = [&](const std::vector<std::string>& extra, const std::string& out, RunResult& run) {
    const std::vector<std::string> args = plus(plus({"--render", out, "--fill"}, base), extra);
    run = onApi(args);
    EXPECT_EQ(run.status, 0) << joined(args) << "\n" << run.err;
    return readPng(dir / out);
  };
  RunResult run;
  const Image flat = render({"--surface", "flat"}, "flat.png", run);
  ASSERT_GT(flat.width, 0);
  EXPECT_EQ(run.err, "");
  const int lit = pixelsLit(flat);
  ASSERT_GT(lit, 0);
  for (const char* surface : {"pn", "phong"}) {
    const std::string s = surface;
    const Image same = render({"--surface", s}, s + ".png", run);
    EXPECT_LT(pixelsApart(same, flat), lit / 100) << s << " over face normals is not flat";
    EXPECT_EQ(run.err, flatNotice(s)) << s;

    const Image curved = render({"--surface", s, "--normals", "smooth"}, s + "-smooth.png", run);
    EXPECT_GT(pixelsApart(curved, flat), lit / 10) << s << " --normals smooth stays flat";
    EXPECT_EQ(run.err, "") << s;
    const std::vector<std::string> check =
        plus(plus({"--check"}, base), {"--surface", s, "--normals", "smooth"});
    const RunResult checked = onApi(check);
    EXPECT_EQ(checked.status, 0) << joined(check) << "\n" << checked.out << checked.err;
    EXPECT_EQ(crackLines(checked.out), std::vector<std::string>()) << joined(check);

    const Image faces = render({"--surface", s, "--normals", "flat"}, s + "-flat.png", run);
    EXPECT_LT(pixelsApart(faces, flat), lit / 100) << s << " --normals flat";
    EXPECT_EQ(run.err, "") << s << " --normals flat";
  }
}
