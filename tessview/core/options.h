#pragma once
// tessview's command line. Pure: no GL, no file access.
//
//   tessview [settings] [--shaders DIR | --composite FILE]      interactive
//   tessview --render OUT.png [settings] [--shaders DIR | ...]  batch
//   tessview --check [--render OUT.png] [settings] [...]        batch, with the inspectors
//   tessview --export-stages DIR [settings]                     the built-in stages as files
//   tessview --sweep AXIS... --render-dir DIR [--contact-sheet FILE.png] [--check] [settings]
//                                                               many pictures (sweep.h)
//   tessview --help
//
// Every option also takes its value as --name=value, and belongs to some
// scenes and modes (optionTable); any other use is bad usage. A bad command
// line gives one error line naming the bad value and what is accepted; the
// caller prints it to standard error and ends with status 2.

#include "tessview/core/scene.h"
#include "tessview/core/sweep.h"
#include "tessview/core/tess_settings.h"

#include <string>
#include <vector>

namespace tessview {

// Render is batch mode: --render, --check or both. Sweep is batch mode for
// many pictures (--sweep), where every batch option applies too.
enum class RunMode { Interactive, Render, Export, Help, Sweep };

// Batch mode's view: degrees about the scene's vertical axis (as a drag to
// the right) and about the screen's x axis (as a drag down, within
// -kMaxPitch..kMaxPitch), and the distance as a multiple of the fitted one.
struct Camera {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float distance = 1.0f;
};
constexpr float kMaxPitch = 89.0f;

// The inspectors --check runs (--inspect), as bits of Options::inspectors.
enum Inspector : unsigned {
  kInspectorCounts = 1,      // the driver's count against the prediction
  kInspectorCoordinates = 2, // every patch's tessellation coordinates
  kInspectorCracks = 4,      // cracks and holes along shared edges
  kInspectorLevels = 8,      // the levels line and every patch's levels in the report
  kAllInspectors = 15
};

// The API a batch run draws and checks with (--api): OpenGL, Vulkan, or
// both, compared (api_compare.h).
enum class Api { Gl, Vulkan, Both };
const char* apiName(Api api); // "gl", "vulkan", "both"

// Where Vulkan's tessellation domain has its origin (--domain-origin): lower
// left as GL's (the default), or Vulkan's own upper left, which reverses the
// winding in (u, v).
enum class DomainOrigin { LowerLeft, UpperLeft };
const char* domainOriginName(DomainOrigin origin); // "lower-left", "upper-left"

struct Options {
  RunMode mode = RunMode::Interactive;
  std::string output; // --render: the PNG to write
  TessSettings settings;
  bool fill = false;
  int width = 0; // 0: the mode's default size (see defaultSize)
  int height = 0;
  std::string shaderDir; // --shaders
  std::string composite; // --composite

  SceneKind scene = SceneKind::Patch;
  int grid = 0;          // patches a side; 0 before parsing resolves the scene's default
  std::string heightmap; // --heightmap (terrain: empty for the built-in one; mesh: displaces it)
  float terrainHeight = 0.2f; // --height: the relief, a fraction of the scene's width
  std::string mesh;           // --mesh (mesh, subdiv)
  int subdivLevel = 3;        // --subdiv-level (subdiv): kDefaultSubdivLevel
  Surface surface = Surface::Flat;
  MeshNormals normals = MeshNormals::File; // --normals (mesh)
  float phongAlpha = 0.75f;
  std::string patches; // --patches (bezier)
  bool cage = false;   // --cage (bezier)
  LevelRule lod = LevelRule::Fixed;
  float edgePixels = 16.0f; // --edge-pixels (--lod screen)
  bool cull = false;
  Camera camera;         // --camera (batch)
  bool stats = false;    // --stats (batch)
  float time = 0.0f;     // --time (batch)
  bool animate = false;  // --animate (window)
  std::string exportDir; // --export-stages
  bool dots = false;     // --dots: vertex dots over the picture
  bool plain = false;    // --plain: the stages' picture alone, none of tessview's passes
  ColorMode color = ColorMode::Shade;
  bool check = false;                   // --check: batch mode with every inspector
  std::vector<std::string> reports;     // --report (with --check), each .json, .html or .xml
  float tolerance = 0.0f;               // --tolerance (with --check): pixels; 0: bitwise equal
  unsigned inspectors = kAllInspectors; // --inspect (with --check): Inspector bits
  bool panel = true;             // the window's control panel shown at start (--no-panel: hidden)
  bool panelLayout = false;      // --panel-layout: print the panel's widget rectangles
  std::string windowPicture;     // --save-window: the window, panel included, written once drawn
  std::vector<SweepAxis> sweeps; // --sweep, each given one in order (the first varies slowest)
  std::string renderDir;         // --render-dir (with --sweep): the pictures' folder
  std::string contactSheet;      // --contact-sheet (with --sweep): every picture in one PNG
  Api api = Api::Gl;             // --api (batch, export)
  DomainOrigin origin = DomainOrigin::LowerLeft; // --domain-origin (Vulkan)
};

// The window size when --size is absent: 800x800 interactive, 512x512 batch.
int defaultSize(RunMode mode);
// --grid when absent: the scene's default (its descriptor's).
int defaultGrid(SceneKind scene);
// The domain a scene's patches are made for, or none (-1) when any serves
// (its descriptor's fixedDomain).
int sceneDomain(SceneKind scene);
// Why the scene cannot be drawn with the spacing, as one line without a
// line feed, or "" when it can: the subdiv scene takes equal spacing only.
std::string spacingRefusal(SceneKind scene, Spacing spacing);

// Parses argv[1..argc-1]. On success fills out (width, height and grid
// resolved to their defaults when absent, the domain to the scene's) and
// returns true; otherwise returns false with error set to one line, without
// a line feed, starting "tessview: ". "--help" anywhere wins over everything
// else.
// Levels are decimal numbers (digits with an optional sign, point and
// exponent), finite and not negative, -0 read as 0; without --render they
// must be at least 1 (the explorer never goes below 1). Levels above GL's
// maximum are kept; the window brings them down (limitLevels in explorer.h).
// A repeated option sets its value anew, as if it were the only one, except
// --sweep, each of which adds an axis to the product. Sizes
// are checked here only for the form WxH with both from 1 to 1048576; the
// driver's limit is checked once a context exists.
bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error);

// The --help text: usage, every option (with the scenes and modes it belongs
// to) and every key.
std::string helpText();

// The manual page (roff, for man -l), made from the same rows as --help.
std::string manualPage();

// The guide's option reference (docs/tessview.md): a Markdown table of every
// option.
std::string optionReference();

// guide (the text of docs/tessview.md) with the text between its
// option-reference markers (lines of their own, kept) made anew from
// optionReference(). False, out untouched, when a marker is missing.
bool withOptionReference(const std::string& guide, std::string& out);

} // namespace tessview
