// --sweep without GL: axes read and refused, a range's end, the product's
// order, the pictures' names, and the command lines that take a sweep.
#include "tessview/core/options.h"
#include "tessview/core/sweep.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace tessview;

namespace {

// Flattens an axis to its texts so that one comparison covers the count, the order and the
// spelling of its values.
std::vector<std::string> texts(const SweepAxis& axis) {
  std::vector<std::string> out;
  for (const SweepValue& v : axis.values)
    out.push_back(v.text);
  return out;
}

// Runs parseOptions as main would. argv holds pointers into the strings of args, so args has to
// stay alive and unchanged until the call returns.
bool parse(const std::vector<std::string>& args, Options& options, std::string& error) {
  // Slot 0 is the program's name, as in a real argv; the arguments under test start at slot 1.
  std::vector<const char*> argv = {"tessview"};
  for (const std::string& arg : args)
    argv.push_back(arg.c_str());
  return parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

} // namespace

TEST(Sweep, ReadsRangesAndLists) {
  struct Row {
    std::string text;
    SweepKey key;
    std::vector<std::string> values;
  };
  // The texts expected are normalized, not copied from the spec: "+2" becomes "2", "-0" becomes
  // "0", ".5" becomes "0.5" and "5." becomes "5", while "1e20" and "1e-5" keep their exponents. A
  // list stays in the order written, so 3,1,2.5 is not sorted, and a range whose start equals its
  // end has one value.
  const Row rows[] = {
      {"inner=1:3:0.5", SweepKey::Inner, {"1", "1.5", "2", "2.5", "3"}},
      // Each value is start + i * step: by repeated addition of 0.1 the
      // texts would drift (1.2000000000000002 and on), and the end would
      // be missed.
      {"inner=1:2:0.1",
       SweepKey::Inner,
       {"1", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "1.8", "1.9", "2"}},
      {"outer=0:1:0.25", SweepKey::Outer, {"0", "0.25", "0.5", "0.75", "1"}},
      // An end not reached: the last value is the last one below it.
      {"outer2=1:2.9:1", SweepKey::Outer2, {"1", "2"}},
      // Within a ten-thousandth of a step the end is reached, as itself.
      {"outer4=0:1.00001:0.5", SweepKey::Outer4, {"0", "0.5", "1.00001"}},
      {"outer3=0:0.99999:0.5", SweepKey::Outer3, {"0", "0.5", "0.99999"}},
      {"inner2=+2:2:1", SweepKey::Inner2, {"2"}},
      {"inner1=3,1,2.5,-0,1e20,1e-5", SweepKey::Inner1, {"3", "1", "2.5", "0", "1e20", "1e-5"}},
      {"outer1=.5,5.", SweepKey::Outer1, {"0.5", "5"}},
      {"spacing=fractional_odd,equal", SweepKey::Spacing, {"fractional_odd", "equal"}},
      {"domain=quads,isolines,triangles", SweepKey::Domain, {"quads", "isolines", "triangles"}},
  };
  for (const Row& row : rows) {
    SweepAxis axis;
    std::string error;
    // An assertion, not an expectation: after a refusal the key and the values compared below
    // would mean nothing.
    ASSERT_TRUE(parseSweep(row.text, axis, error)) << row.text << ": " << error;
    EXPECT_EQ(axis.key, row.key) << row.text;
    EXPECT_EQ(texts(axis), row.values) << row.text;
  }
  // The values themselves, not only their texts.
  SweepAxis axis;
  std::string error;
  ASSERT_TRUE(parseSweep("inner=1:2:0.1", axis, error));
  // The equality is exact, so the expected value is worked out in double and narrowed to float
  // once. For i = 3 that is 1.0 + 0.1 * 3, about 1.3, then the nearest float; adding float steps
  // one after another could end in different last bits.
  for (size_t i = 0; i < axis.values.size(); ++i)
    EXPECT_EQ(axis.values[i].level, static_cast<float>(1.0 + 0.1 * static_cast<double>(i))) << i;
  // The axis still holds the eleven values of the range above, so reading value 0 relies on
  // parseSweep replacing the old values instead of appending to them.
  ASSERT_TRUE(parseSweep("spacing=fractional_even", axis, error));
  EXPECT_EQ(axis.values.at(0).spacing, Spacing::FractionalEven);
  ASSERT_TRUE(parseSweep("domain=isolines", axis, error));
  EXPECT_EQ(axis.values.at(0).domain, Domain::Isolines);
}

TEST(Sweep, RefusesBadSpecsNamingTheBadPart) {
  struct Row {
    std::string text;
    // A fragment the message has to contain; the rest of its wording is left open.
    std::string named;
  };
  // Repeats are judged by value and reported as written: 1 and 1.0 are the same level, and the
  // message quotes '1.0'. Keys are case-sensitive, so 'Inner' is unknown. The range 0:1e6:1 would
  // have 1000001 values, far over the limit of 10000.
  const Row rows[] = {
      {"inner=1:3:0", "the step '0' is not above 0"},
      {"inner=1:3:-1", "the step '-1' is negative"},
      {"inner=3:1:1", "the end '1' is below the start '3'"},
      {"inner=1:3", "is not a range"},
      {"inner=1:3:1:1", "is not a range"},
      {"inner=1:x:1", "the end 'x' is not a decimal number"},
      {"inner=1:1e39:1", "the end '1e39' is too large"},
      {"inner=0:1e6:1", "has more than 10000 values"},
      // Steps a float cannot follow at this size: 1e7 + 0.25 is 1e7.
      {"inner=1e7:10000001:0.25", "too close together for a float"},
      {"inner=1,1.0", "repeats '1.0'"},
      {"inner=1,,2", "the level '' is not a decimal number"},
      {"inner=-1", "the level '-1' is negative"},
      {"inner=nan", "the level 'nan' is not a decimal number"},
      {"inner=0x10", "the level '0x10' is not a decimal number"},
      {"inner=", "the level '' is not a decimal number"},
      {"spacing=equal,odd", "unknown value 'odd'"},
      {"spacing=equal,equal", "repeats 'equal'"},
      {"spacing=1:2:1", "spacing takes a list of names, not a range"},
      {"domain=cubes", "unknown value 'cubes'"},
      {"level=1", "has an unknown key 'level'"},
      {"Inner=1", "has an unknown key 'Inner'"},
      {"inner", "has no KEY="},
      {"", "has no KEY="},
  };
  for (const Row& row : rows) {
    SweepAxis axis;
    std::string error;
    EXPECT_FALSE(parseSweep(row.text, axis, error)) << row.text;
    // rfind with position 0 can match only at the very start, so this tests a prefix: the message
    // opens by quoting the whole spec, even an empty one.
    EXPECT_EQ(error.rfind("--sweep '" + row.text + "'", 0), 0u) << row.text << ": " << error;
    EXPECT_NE(error.find(row.named), std::string::npos) << row.text << ": " << error;
    EXPECT_NE(error.find("(accepted: "), std::string::npos) << row.text << ": " << error;
    // The message has to fit on one line, whatever the spec.
    EXPECT_EQ(error.find('\n'), std::string::npos) << row.text;
  }
}

TEST(Sweep, TheProductVariesTheFirstSpecSlowestAndNamesEveryPictureApart) {
  std::vector<SweepAxis> axes(3);
  std::string error;
  ASSERT_TRUE(parseSweep("spacing=equal,fractional_odd", axes[0], error));
  ASSERT_TRUE(parseSweep("inner=1:2:0.5", axes[1], error));
  ASSERT_TRUE(parseSweep("outer2=4,1e-5", axes[2], error));
  ASSERT_TRUE(checkSweeps(axes, error)) << error;
  // 2 spacings times 3 inner levels times 2 outer2 levels.
  ASSERT_EQ(sweepCount(axes), 12u);
  EXPECT_EQ(sweepFileName(axes, 0), "spacing=equal-inner=1-outer2=4.png");
  // An index is read like a number whose last digit is the last axis: here one step of outer2 is
  // worth 1, one of inner 2 and one of spacing 6. Index 1 therefore moves outer2 alone, index 2
  // moves inner and sets outer2 back, and index 11 = 6 + 2 * 2 + 1 is the last value of every
  // axis.
  EXPECT_EQ(sweepFileName(axes, 1), "spacing=equal-inner=1-outer2=1e-5.png");
  EXPECT_EQ(sweepFileName(axes, 2), "spacing=equal-inner=1.5-outer2=4.png");
  EXPECT_EQ(sweepFileName(axes, 11), "spacing=fractional_odd-inner=2-outer2=1e-5.png");
  // 7 = 1 * 6 + 0 * 2 + 1: the second spacing, the first inner level, the second outer2 level. The
  // label has one entry for each axis, in the order of the specs.
  EXPECT_EQ(sweepLabel(axes, 7),
            (std::vector<std::string>{"spacing=fractional_odd", "inner=1", "outer2=1e-5"}));

  // The base gets values unlike those swept, to show which fields the axes overwrite and which
  // pass through.
  TessSettings base;
  base.domain = Domain::Quads;
  base.inner[1] = 7;
  base.outer[0] = 3;
  // 9 = 1 * 6 + 1 * 2 + 1, which picks the second value on each of the three axes.
  const TessSettings s = sweepSettings(axes, 9, base); // fractional_odd, inner 1.5, outer2 1e-5
  EXPECT_EQ(s.spacing, Spacing::FractionalOdd);
  EXPECT_EQ(s.domain, Domain::Quads);
  EXPECT_EQ(s.inner[0], 1.5f);
  // The key inner sets both inner levels, so the base's 7 is gone.
  EXPECT_EQ(s.inner[1], 1.5f);
  EXPECT_EQ(s.outer[0], 3.0f);
  // Keys count levels from 1 and the array from 0: outer2 is outer[1].
  EXPECT_EQ(s.outer[1], 1e-5f);
  EXPECT_EQ(s.outer[2], 1.0f);

  // Values a float tells apart only in the last digits still get names of
  // their own, and every name is safe as a file name.
  std::vector<SweepAxis> close(1);
  ASSERT_TRUE(
      parseSweep("outer=1,1.0000001,1.0000002,0.1,0.10000001,3e38,100000000", close[0], error))
      << error;
  // A set drops duplicates, so its size equals the number of pictures only if no two names are the
  // same.
  std::set<std::string> names;
  for (size_t i = 0; i < sweepCount(close); ++i) {
    const std::string name = sweepFileName(close, i);
    names.insert(name);
    EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                     "0123456789._=-"),
              std::string::npos)
        << name;
  }
  EXPECT_EQ(names.size(), sweepCount(close));
}

TEST(Sweep, SpecsThatSetOneLevelTwiceOrMakeTooManyPicturesAreRefused) {
  // In the first two rows the general key covers the level the numbered key sets, whichever comes
  // first. A key given twice is refused even with one value each. The last row is refused for its
  // size alone: 100 * 100 * 2.
  const std::vector<std::vector<std::string>> refused = {
      {"inner=1,2", "inner1=3,4"},
      {"outer3=1,2", "outer=1,2"},
      {"spacing=equal", "spacing=fractional_odd"},
      {"inner=0:99:1", "outer=0:99:1", "spacing=equal,fractional_odd"}, // 20000
  };
  for (const auto& axisTexts : refused) {
    std::vector<SweepAxis> axes;
    std::string error;
    for (const std::string& axisText : axisTexts) {
      axes.emplace_back();
      // Each spec has to be good by itself, so that the refusal below comes from the combination.
      ASSERT_TRUE(parseSweep(axisText, axes.back(), error)) << axisText;
    }
    EXPECT_FALSE(checkSweeps(axes, error)) << axisTexts[0];
    EXPECT_NE(error.find("(accepted: "), std::string::npos) << error;
  }
  // The accepted counterpart: inner1 and inner2 set different levels, and 2 * 2 * 100 = 400
  // pictures are within the limit.
  std::vector<SweepAxis> axes(3);
  std::string error;
  ASSERT_TRUE(parseSweep("inner1=1,2", axes[0], error));
  ASSERT_TRUE(parseSweep("inner2=1,2", axes[1], error));
  ASSERT_TRUE(parseSweep("outer=0:99:1", axes[2], error));
  EXPECT_TRUE(checkSweeps(axes, error)) << error;
}

TEST(Sweep, TheContactSheetPutsTheLastSpecAlongEachRow) {
  std::vector<SweepAxis> axes(2);
  std::string error;
  ASSERT_TRUE(parseSweep("domain=triangles,quads", axes[0], error));
  ASSERT_TRUE(parseSweep("inner=1:3:1", axes[1], error));
  // Pictures of 100 by 80 pixels. The last axis gives the 3 columns, the one before it the 2 rows.
  const SheetLayout layout = sheetLayout(axes, 100, 80);
  EXPECT_EQ(layout.columns, 3);
  EXPECT_EQ(layout.rows, 2);
  // One line of label for each of the two axes, with the padding counted twice.
  EXPECT_EQ(layout.labelHeight, 2 * kSheetLineHeight + 2 * kSheetPadding);
  EXPECT_EQ(layout.cellHeight, 80 + layout.labelHeight);
  EXPECT_EQ(layout.width, 300);
  EXPECT_EQ(layout.height, 2 * layout.cellHeight);
}

TEST(SweepOptions, ASweepIsBatchModeWithAFolder) {
  Options o;
  std::string error;
  // Both spellings are read. In "--sweep=spacing=equal,fractional_even" only the first '=' ends
  // the option's name; the second belongs to the spec.
  ASSERT_TRUE(
      parse({"--sweep", "inner=1,2", "--sweep=spacing=equal,fractional_even", "--render-dir", "out",
             "--check", "--stats", "--outer", "0", "--contact-sheet", "s.png"},
            o, error))
      << error;
  EXPECT_EQ(o.mode, RunMode::Sweep);
  ASSERT_EQ(o.sweeps.size(), 2u);
  EXPECT_EQ(o.sweeps[0].key, SweepKey::Inner);
  EXPECT_EQ(o.sweeps[1].key, SweepKey::Spacing);
  EXPECT_EQ(o.renderDir, "out");
  EXPECT_EQ(o.contactSheet, "s.png");
  // The command line has no --size, so this is the width a sweep gets without one.
  EXPECT_EQ(o.width, 512);
  EXPECT_TRUE(o.check && o.stats);
  // The terrain scene goes with a domain sweep as long as the sweep names only quads; the refusals
  // below include the same scene with triangles added.
  ASSERT_TRUE(
      parse({"--scene", "terrain", "--sweep", "domain=quads", "--render-dir", "d"}, o, error))
      << error;
}

TEST(SweepOptions, RefusesWhatASweepCannotGoWith) {
  struct Row {
    std::vector<std::string> args;
    std::string named;
  };
  // Apart from the conflicts between options, some rows show that the checks of single specs and
  // of their combination reach the command line too: a step of 0, and inner together with inner2.
  const Row rows[] = {
      {{"--sweep", "inner=1,2", "--render-dir", "d", "--render", "a.png"}, "--render writes one"},
      {{"--sweep", "inner=1,2"}, "--sweep needs --render-dir"},
      {{"--render-dir", "d"}, "--render-dir belongs to --sweep"},
      {{"--render", "a.png", "--contact-sheet", "s.png"}, "--contact-sheet belongs to --sweep"},
      {{"--sweep", "inner=1,2", "--render-dir", "d", "--check", "--report", "r.json"},
       "--report describes one picture"},
      {{"--sweep", "inner=1,2", "--render-dir", "d", "--export-stages", "e"},
       "--export-stages writes one"},
      {{"--sweep", "inner=1,2", "--render-dir", "d", "--animate"}, "--animate does not belong"},
      {{"--sweep", "spacing=equal", "--render-dir", "d", "--shaders", "s"},
       "--sweep spacing sets the built-in stages' spacing"},
      {{"--sweep", "domain=quads", "--render-dir", "d", "--composite", "c.glsl"},
       "--sweep domain sets the built-in stages' domain, and --composite"},
      {{"--scene", "terrain", "--sweep", "domain=quads,triangles", "--render-dir", "d"},
       "made of patches of the quads domain, not triangles"},
      {{"--sweep", "inner=1,2", "--sweep", "inner2=3", "--render-dir", "d"}, "set the same level"},
      {{"--sweep", "inner=1:3:0", "--render-dir", "d"}, "the step '0' is not above 0"},
      {{"--sweep", "inner=1:3:1", "--render-dir", ""}, "--render-dir needs a path"},
      // 3 pictures of 8000 pixels a row: 24000 wide.
      {{"--sweep", "inner=1:3:1", "--render-dir", "d", "--size", "8000x10", "--contact-sheet",
        "s.png"},
       "would be 24000x"},
  };
  for (const Row& row : rows) {
    // Fresh options for each row, so that nothing a refused command line left behind can affect
    // the next.
    Options o;
    std::string error;
    EXPECT_FALSE(parse(row.args, o, error)) << row.named;
    // Messages from parseOptions open with the program's name, also where the fault lies in the
    // spec itself.
    EXPECT_EQ(error.rfind("tessview: ", 0), 0u) << error;
    EXPECT_NE(error.find(row.named), std::string::npos) << error;
    EXPECT_NE(error.find("(accepted: "), std::string::npos) << error;
  }
}
