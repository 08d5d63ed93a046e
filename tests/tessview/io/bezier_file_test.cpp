// The Bezier patch files: the text format (layouts, numbers, every refusal
// with its exact line), the file form's system errors and size bound, the
// Bernstein evaluation, and the shipped example surface.
#include "tessview/io/bezier_file.h"

#include "real_function.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace tessview;

namespace {
// While set, every other read() fails with EINTR, as when a signal arrives.
bool interruptReads = false;
// Lets the signal test show that interruptions really took place; it is set to zero before the
// read and checked afterwards.
int interruptedReads = 0;
} // namespace

// The real read(), interrupted when a test asks for it.
extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  // Looked up once and kept. This definition takes the name read, so a plain call to read from
  // here would come back to itself instead of reaching the system.
  static const auto realRead = realFunction<ssize_t (*)(int, void*, size_t)>("read");
  // Flipped before it is tested: the first read with interruptReads set turns it to false and
  // fails, the next turns it to true and goes through. It keeps its state while interruptReads is
  // off.
  static bool interruptNext = true;
  if (interruptReads) {
    interruptNext = !interruptNext;
    if (!interruptNext) {
      ++interruptedReads;
      // A caller recognises an interrupted read by -1 together with EINTR, so errno has to be set
      // before the return.
      errno = EINTR;
      return -1;
    }
  }
  return realRead(fd, buffer, size);
}

namespace {

// The tail of the message for a malformed number. The tests compare whole messages, so a change of
// wording in the parser has to be made here as well.
const std::string kNotANumber = " is not a number (accepted: decimal numbers such as 2, -0.5, "
                                ".5, 5., 1e3)";

// The value of coordinate k of point p in the generated files.
float pointValue(size_t p, int k) { return static_cast<float>(p) + 0.25f * static_cast<float>(k); }

// count point lines "p p+0.25 p+0.5", each with its line feed.
std::vector<std::string> pointLines(size_t count) {
  // Quarters added to small whole numbers are exact in binary, so the decimal text and pointValue
  // give the same float and can be compared with ==. Point 7 is written "7 7.25 7.5" and must read
  // back as 7, 7.25 and 7.5.
  std::vector<std::string> lines;
  for (size_t p = 0; p < count; ++p)
    lines.push_back(std::to_string(p) + " " + std::to_string(p) + ".25 " + std::to_string(p) +
                    ".5\n");
  return lines;
}

// Also serves directly as the first entry of kLayouts, so its signature has to keep fitting
// Layout::text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line;
  return text;
}

// Sixteen good points with line n (1-based) replaced by the given text.
std::string withLine(int n, const std::string& line) {
  // n must lie in 1 to 16, counted as the parser's messages count lines. The line feed is added
  // here, so the caller's text comes without one.
  std::vector<std::string> lines = pointLines(16);
  lines[static_cast<size_t>(n - 1)] = line + "\n";
  return joined(lines);
}

// A patch to fill an output vector with before a parse, to see it untouched.
BezierPatch markerPatch() {
  // Point i holds -1000 - i in its three coordinates, so the markers run from -1000 to -1015. The
  // points from pointLines are never negative, so a parser that wrote into the vector would show.
  BezierPatch patch;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k)
      patch.points[i][k] = -1000.0f - static_cast<float>(i);
  return patch;
}

// Compares bytes, not values, which is stricter than ==: 0 and -0 count as different.
bool samePatch(const BezierPatch& a, const BezierPatch& b) {
  return std::memcmp(a.points, b.points, sizeof a.points) == 0;
}

// Each test that needs files makes one of these as a local. The destructor deletes the folder with
// its contents, also when an ASSERT leaves the test early.
struct Folder {
  std::filesystem::path path = freshTestFolder("tessview-bezier");
  ~Folder() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string file = (path / name).string();
    // Binary mode keeps line feeds, carriage returns and zero bytes as given. The stream is a
    // temporary, so it is flushed and closed at the end of this statement, before the caller gets
    // the path to read.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
};

// ---------------------------------------------------------------- layouts

struct Layout {
  // Shown by SCOPED_TRACE, so a failure inside the shared loop says which layout it came from.
  const char* name;
  // Takes point lines that each end in one line feed and returns the whole file text. Several
  // layouts cut that line feed off with size() - 1 and would lose a digit if it were absent.
  std::function<std::string(const std::vector<std::string>&)> text;
};

// Different spellings of the same points. A new layout needs just an entry here, as long as its
// text still holds the given points in order.
const Layout kLayouts[] = {
    {"plain, patches back to back", joined},
    {"no final line feed",
     [](const std::vector<std::string>& lines) {
       std::string text = joined(lines);
       // Drops the line feed of the last point, so that point is ended by the end of the text
       // alone.
       text.pop_back();
       return text;
     }},
    {"carriage returns",
     [](const std::vector<std::string>& lines) { return withCrlf(joined(lines)); }},
    {"tabs and runs of spaces",
     [](const std::vector<std::string>& lines) {
       std::string text;
       for (std::string line : lines) {
         // The search resumes four characters on, the length of the replacement, because the
         // replacement contains spaces itself. Resuming at pos would find the space just put in
         // and never finish.
         for (size_t pos = line.find(' '); pos != std::string::npos; pos = line.find(' ', pos + 4))
           line.replace(pos, 1, " \t  ");
         // The line feed is cut off and added again after the trailing blanks, so each line has
         // white space at both ends.
         text += "\t " + line.substr(0, line.size() - 1) + " \t\n";
       }
       return text;
     }},
    {"comments, with numbers in them too",
     [](const std::vector<std::string>& lines) {
       // The second header line holds three good numbers right after the hash. A parser that
       // failed to drop comments would take them for a point, and the count would no longer be a
       // multiple of 16.
       std::string text = "# a header\n#9 9 9\n";
       for (const std::string& line : lines)
         text += line.substr(0, line.size() - 1) + " # 1 2 3 4\n#\n";
       return text;
     }},
    {"blank lines between patches and within them",
     [](const std::vector<std::string>& lines) {
       std::string text = "\n \t\n";
       // The given lines already end in a line feed, so what is added makes separate blank lines:
       // an empty one and then another after points 15, 31 and 47, and one of two spaces after
       // points such as 2 and 7, inside a patch. At 47 both conditions hold and the first one
       // decides.
       for (size_t i = 0; i < lines.size(); ++i)
         text += lines[i] + (i % 16 == 15 ? "\n\n" : i % 5 == 2 ? "  \n" : "");
       return text + "\n";
     }},
    {"carriage returns after comments",
     [](const std::vector<std::string>& lines) {
       std::string text;
       // The hash touches the last digit, as in "3 3.25 3.5#", so the number has to end there
       // without a space. The carriage return then belongs to the comment.
       for (const std::string& line : lines)
         text += "# point\r\n" + line.substr(0, line.size() - 1) + "#\r\n";
       return text;
     }},
};

TEST(BezierParse, ReadsEveryLayoutIntoTheSamePatchesInFileOrder) {
  // 48 points make three patches, enough to show the order of the patches as well as that of the
  // points.
  const std::vector<std::string> lines = pointLines(48);
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    std::vector<BezierPatch> patches(5, markerPatch()); // replaced, not appended to
    std::string error;
    ASSERT_TRUE(parseBezierPatches(layout.text(lines), "p.bezier", patches, error)) << error;
    ASSERT_EQ(patches.size(), 3u);
    // Point p of the text belongs in patch p / 16 at place p % 16: point 37 is place 5 of patch 2,
    // as 37 = 2 * 16 + 5.
    for (size_t p = 0; p < 48; ++p)
      for (int k = 0; k < 3; ++k)
        ASSERT_EQ(patches[p / 16].points[p % 16][k], pointValue(p, k)) << "point " << p;
  }
}

// ---------------------------------------------------------------- numbers

TEST(BezierParse, ReadsEveryDecimalFormToTheNearestFloat) {
  // FLT_MAX is about 3.40282347e38, so 3.4028234e38 just below it and 3.4028235e38 just above both
  // round to it. 1e-40 and 1.4e-45 are subnormal and must not become zero, while 7e-46 is less
  // than half the smallest subnormal and does.
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"2", 2.0f},
      {"+2", 2.0f},
      {"-2", -2.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"-.5", -0.5f},
      {"+5.", 5.0f},
      {"1e3", 1000.0f},
      {"1E-2", 0.01f},
      {"1.5e+2", 150.0f},
      {"2.5E-0", 2.5f},
      {"007", 7.0f},
      {"0.1", 0.1f},
      {"-0", -0.0f},
      {"0e-999", 0.0f},
      {"0.333333333333333333333333", 0.333333333333333333333333f},
      {"3.4028234e38", FLT_MAX},
      {"-3.4028235e38", -FLT_MAX},
      {"1e-40", 1e-40f},
      {"1.4e-45", 1.4e-45f},
      {"1e-50", 0.0f},
      {"-7e-46", -0.0f}, // too small for a float: zero, as strtof reads it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BezierPatch> patches;
    std::string error;
    ASSERT_TRUE(
        parseBezierPatches(withLine(7, std::string("1 ") + c.text + " 3"), "p", patches, error))
        << error;
    const float got = patches[0].points[6][1];
    // Compared by bits because == takes -0 and 0 for equal, and the "-0" and "-7e-46" cases have
    // to keep their sign.
    EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0) << got << " is not " << c.value;
  }
}

TEST(BezierParse, RefusesWhatIsNotADecimalNumberNamingTheLineAndText) {
  // Some of these are forms that strtof reads, such as hexadecimal, inf and nan, and others start
  // with a good number and go wrong later, such as "1e" and "1.2.3". None contains a blank or a
  // hash, so each stays one word between two good numbers.
  const std::string refused[] = {
      "0x10",  "0x1p3", "inf",      "-inf",  "INF", "infinity", "nan", "NaN", "1e",  "e3", ".",
      "+",     "-",     "+.",       "1.2.3", "1e+", "1e-",      "--1", "+-1", "1,5", "1f", "1e3.5",
      "1e2e3", "1_000", "\xd9\xa1", "1..",   "..5", "5e.",      "1d3", "(1)", "1;",
  };
  for (const std::string& bad : refused) {
    SCOPED_TRACE(bad);
    // The vector starts with one marker patch, and the checks below want that same patch back: a
    // refused text must leave the caller's output as it was.
    std::vector<BezierPatch> patches(1, markerPatch());
    std::string error;
    ASSERT_FALSE(parseBezierPatches(withLine(5, "1 " + bad + " 3"), "p.bezier", patches, error));
    EXPECT_EQ(error, "'p.bezier' line 5: '" + bad + "'" + kNotANumber);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_TRUE(samePatch(patches[0], markerPatch()));
  }
}

TEST(BezierParse, RefusesNumbersBeyondAFloatsRange) {
  const std::string accepted = "(accepted: magnitudes up to about 3.4e38)";
  const struct {
    std::string text;
    // The word as the message quotes it, at most 40 bytes long. A 1 with 60 zeros is shown as the
    // 1 and 39 zeros, and the dots stand after the closing quote.
    std::string shown;
  } cases[] = {
      {"1e39", "'1e39'"},
      {"-3.40282357e38", "'-3.40282357e38'"}, // just past the halfway point to infinity
      {"1e99999999999999999999", "'1e99999999999999999999'"},
      {"1" + std::string(60, '0'), "'1" + std::string(39, '0') + "'..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<BezierPatch> patches;
    std::string error;
    // The tested word is the last number of the last point, so the 47 good numbers before it must
    // not let the text through.
    ASSERT_FALSE(parseBezierPatches(withLine(16, "1 2 " + c.text), "p", patches, error));
    EXPECT_EQ(error, "'p' line 16: " + c.shown + " is out of range " + accepted);
  }
}

// ---------------------------------------------------------------- refusals

TEST(BezierParse, RefusesWrongShapesWithOneLineNamingTheFile) {
  const std::string points = " (accepted: a multiple of 16, 16 for each patch)";
  // Ends the message for a line whose words are numbers but not three of them. The quoted line has
  // lost its comment and its outer blanks but keeps the inner ones: "\t1  2 3 4 " is shown as '1
  // 2 3 4'.
  const std::string perLine = " (accepted: three numbers x y z on a line)";
  // No points at all is an error of its own. Zero is a multiple of 16, so the check on the count
  // would not catch it.
  const std::string none =
      "'p.bezier' has no control points (accepted: lines of three numbers x y z, 16 for each "
      "patch)";
  // 39 one-byte letters leave room for one byte of the 40 that are shown. The two-byte character
  // that follows does not fit, so the cut has to fall after the letters and not in the middle of
  // the character.
  const std::string a39(39, 'a');
  const struct {
    const char* name;
    // The case with a zero byte gives std::string a length of 6, because a C string would end at
    // that byte and the rest of the line would be lost.
    std::string text;
    // A bad word is reported ahead of a wrong count, so "1 2 3 4 q" is refused for 'q'. The count
    // covers the whole line even when the quote is cut: 17 numbers are counted while 40 characters
    // are shown.
    std::string error;
  } cases[] = {
      {"empty", "", none},
      {"only comments and blank lines", "# nothing\n\n  \t\n# 1 2 3\r\n", none},
      {"one point short", joined(pointLines(15)), "'p.bezier' has 15 control points" + points},
      {"one point over", joined(pointLines(17)), "'p.bezier' has 17 control points" + points},
      {"two patches and a half", joined(pointLines(40)),
       "'p.bezier' has 40 control points" + points},
      {"one number", withLine(1, "7"), "'p.bezier' line 1: 1 number in '7'" + perLine},
      {"two numbers", withLine(3, "1 2"), "'p.bezier' line 3: 2 numbers in '1 2'" + perLine},
      {"four numbers", withLine(16, "\t1  2 3 4 "),
       "'p.bezier' line 16: 4 numbers in '1  2 3 4'" + perLine},
      {"two numbers and a comment", withLine(2, " 1 2 # and three"),
       "'p.bezier' line 2: 2 numbers in '1 2'" + perLine},
      {"comment and blank lines count as lines",
       withCrlf("# head\n\n\n" + joined(pointLines(16)) + "\n# tail\n1 2\n"),
       "'p.bezier' line 22: 2 numbers in '1 2'" + perLine},
      {"the first bad line wins", withLine(3, "1 2 x") + "1 2\n" + "y\n",
       "'p.bezier' line 3: 'x'" + kNotANumber},
      {"a bad value before a count", withLine(4, "1 2 3 4 q"),
       "'p.bezier' line 4: 'q'" + kNotANumber},
      {"a control character", withLine(2, "1 \x01 3"), "'p.bezier' line 2: '\\x01'" + kNotANumber},
      {"a vertical tab is no separator", withLine(2, "1 2\v 3"),
       "'p.bezier' line 2: '2\\x0b'" + kNotANumber},
      {"a carriage return inside a line", withLine(2, "1 2\r3"),
       "'p.bezier' line 2: '2\\x0d3'" + kNotANumber},
      {"a zero byte", withLine(2, std::string("1 2\0 3", 6)),
       "'p.bezier' line 2: '2\\x00'" + kNotANumber},
      {"long text cut short", withLine(9, "1 2 " + std::string(100, 'a')),
       "'p.bezier' line 9: '" + std::string(40, 'a') + "'..." + kNotANumber},
      {"cut short before a UTF-8 sequence, not inside it",
       withLine(9, "1 2 " + a39 + "\xc3\xa9\xc3\xa9"),
       "'p.bezier' line 9: '" + a39 + "'..." + kNotANumber},
      {"a long line of numbers cut short",
       withLine(9, "10 20 30 40 50 60 70 80 90 10 11 12 13 14 15 16 17"),
       "'p.bezier' line 9: 17 numbers in '10 20 30 40 50 60 70 80 90 10 11 12 13 1'..." + perLine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BezierPatch> patches(1, markerPatch());
    std::string error;
    ASSERT_FALSE(parseBezierPatches(c.text, "p.bezier", patches, error));
    EXPECT_EQ(error, c.error);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_TRUE(samePatch(patches[0], markerPatch()));
  }
}

TEST(BezierParse, NamesTheFileWithItsControlCharactersWritten) {
  std::vector<BezierPatch> patches;
  std::string error;
  // The space after \x1b belongs to the name and also ends the escape, since the letter d would be
  // read as one more hexadecimal digit.
  ASSERT_FALSE(parseBezierPatches("", "a\nb\tc\x7f\x1b d\\e 'f' \xc3\xa9.bezier", patches, error));
  // Line feed and tab get their short escapes and the other control characters \x with two digits,
  // which keeps the message on one line. Backslashes, quotes and UTF-8 bytes stay as they are.
  EXPECT_EQ(error, "'a\\nb\\tc\\x7f\\x1b d\\e 'f' \xc3\xa9.bezier' has no control points "
                   "(accepted: lines of three numbers x y z, 16 for each patch)");
}

TEST(BezierParse, HoldsAtMostTheLimitOfPatches) {
  std::string text;
  // With the limit of 65536 that the message names, this makes 1048576 lines of six bytes, a text
  // of 6 MiB.
  for (size_t p = 0; p < kMaxBezierPatches * 16; ++p)
    text += "0 1 2\n";
  std::vector<BezierPatch> patches;
  std::string error;
  ASSERT_TRUE(parseBezierPatches(text, "big", patches, error)) << error;
  EXPECT_EQ(patches.size(), kMaxBezierPatches);

  text += "0 1 2\n"; // the first point of one patch more
  // The accepted parse filled the vector, so it goes back to a single marker before the refusal.
  patches.assign(1, markerPatch());
  ASSERT_FALSE(parseBezierPatches(text, "big", patches, error));
  // One point too many is also not a multiple of 16, yet the message has to be the one about the
  // limit.
  EXPECT_EQ(error, "'big' has more than 65536 patches (accepted: at most 65536 patches of 16 "
                   "points)");
  ASSERT_EQ(patches.size(), 1u);
  EXPECT_TRUE(samePatch(patches[0], markerPatch()));
}

// ---------------------------------------------------------------- the file

TEST(BezierFile, ReadsTheFileAsItsText) {
  Folder folder;
  const std::string text = "# two patches\n" + joined(pointLines(32));
  const std::string path = folder.write("two.bezier", text);
  std::vector<BezierPatch> fromFile, fromText;
  std::string error;
  ASSERT_TRUE(readBezierPatches(path, fromFile, error)) << error;
  // The text form serves as the reference, since the tests above hold it to known values. The path
  // is passed as the name, as the file form uses it in its messages.
  ASSERT_TRUE(parseBezierPatches(text, path, fromText, error)) << error;
  ASSERT_EQ(fromFile.size(), 2u);
  for (size_t p = 0; p < 2; ++p)
    EXPECT_TRUE(samePatch(fromFile[p], fromText[p]));
}

TEST(BezierFile, ReadsOnWhenASignalInterruptsARead) {
  Folder folder;
  // Several reads' worth: the points among long comments.
  std::string text;
  // Each point follows a comment line of 10002 characters, so the file comes to about 320000
  // bytes.
  for (const std::string& line : pointLines(32))
    text += "# " + std::string(10000, '-') + "\n" + line;
  const std::string path = folder.write("long.bezier", text);
  std::vector<BezierPatch> patches, fromText;
  std::string error;
  interruptedReads = 0;
  // Set just around the call under test, so that reads made elsewhere in the program are not
  // disturbed.
  interruptReads = true;
  // The result is kept and asserted after the flag is cleared. An ASSERT here would leave the test
  // on failure with the flag still set, and the tests after it would have their reads interrupted.
  const bool read = readBezierPatches(path, patches, error);
  interruptReads = false;
  ASSERT_TRUE(read) << error;
  // Every other read fails, so three interruptions have real reads between them: the loader
  // carried on in the middle of the file too, not just at its start.
  EXPECT_GE(interruptedReads, 3);
  ASSERT_TRUE(parseBezierPatches(text, path, fromText, error));
  ASSERT_EQ(patches.size(), 2u);
  // Bytes lost or read twice around an interruption would shift the points or break a line, and
  // the patches would differ from those of the text.
  for (size_t p = 0; p < 2; ++p)
    EXPECT_TRUE(samePatch(patches[p], fromText[p]));
}

TEST(BezierFile, RefusesWhatCannotBeReadWithTheSystemsReason) {
  Folder folder;
  // A real file, needed for the case that uses it as if it were a folder and gets ENOTDIR.
  const std::string file = folder.write("plain.bezier", joined(pointLines(16)));
  const std::string dir = folder.path.string();
  const std::string accepted = " (accepted: a readable file of Bezier control points)";
  const struct {
    std::string path;
    // The expected message takes its reason from strerror, so the test does not depend on how the
    // system words it.
    int error;
    // The path as the message writes it, which differs from the real one where the name holds
    // control characters.
    std::string shown;
  } cases[] = {
      {dir + "/missing.bezier", ENOENT, dir + "/missing.bezier"},
      {file + "/below", ENOTDIR, file + "/below"},
      {dir, EISDIR, dir}, // opens, then fails to read
      {dir + "/new\nline\t\x02.bezier", ENOENT, dir + "/new\\nline\\t\\x02.bezier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<BezierPatch> patches(1, markerPatch());
    std::string error;
    ASSERT_FALSE(readBezierPatches(c.path, patches, error));
    EXPECT_EQ(error, "'" + c.shown + "' cannot be read: " + std::strerror(c.error) + accepted);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_TRUE(samePatch(patches[0], markerPatch()));
  }
}

TEST(BezierFile, RefusesTheTextsErrorsWithTheFilesPath) {
  Folder folder;
  const std::string path = folder.write("bad.bezier", withLine(2, "1 2 nan"));
  std::vector<BezierPatch> patches;
  std::string error;
  ASSERT_FALSE(readBezierPatches(path, patches, error));
  // Same message as from the text form, with the path in place of the name.
  EXPECT_EQ(error, "'" + path + "' line 2: 'nan'" + kNotANumber);
}

TEST(BezierFile, ReadsAtMostTheSizeLimit) {
  Folder folder;
  // Written empty and then stretched, so a file of the full size exists without 64 MiB of data
  // being written.
  const std::string atLimit = folder.write("at-limit.bezier", "");
  std::filesystem::resize_file(atLimit, kMaxBezierFileBytes); // zero bytes, sparse
  const std::string over = folder.write("over.bezier", "");
  std::filesystem::resize_file(over, kMaxBezierFileBytes + 1);

  std::vector<BezierPatch> patches;
  std::string error;
  // One byte past the limit is enough, and the refusal is for the size, not for the zero bytes
  // inside.
  ASSERT_FALSE(readBezierPatches(over, patches, error));
  EXPECT_EQ(error, "'" + over +
                       "' is larger than 64 MiB (accepted: a Bezier patch file of at "
                       "most 64 MiB)");
  // A file of the limit's size is read whole and refused for its text.
  ASSERT_FALSE(readBezierPatches(atLimit, patches, error));
  std::string zeros;
  for (int i = 0; i < 40; ++i)
    zeros += "\\x00";
  EXPECT_EQ(error, "'" + atLimit + "' line 1: '" + zeros + "'..." + kNotANumber);
}

// ---------------------------------------------------------------- evaluation

// The patch whose point (u, v) is corner00 + u (corner10 - corner00) + ...
// bilinearly: cubic control points at thirds of a bilinear map reproduce it.
struct Bilinear {
  float corners[4][3]; // (0,0), (1,0), (0,1), (1,1)
  // The four weights add up to 1 for every u and v. At (0, 0) corner 0 has the whole weight, and
  // at (0.5, 0.5) each corner has a quarter.
  void at(float u, float v, float out[3]) const {
    for (int k = 0; k < 3; ++k)
      out[k] = (1 - u) * (1 - v) * corners[0][k] + u * (1 - v) * corners[1][k] +
               (1 - u) * v * corners[2][k] + u * v * corners[3][k];
  }
  // Point 4 * v + u sits at (u / 3, v / 3), so u runs fastest: point 9 has u = 1 and v = 2 and
  // lies at (1/3, 2/3).
  BezierPatch patch() const {
    BezierPatch p;
    for (int v = 0; v < 4; ++v)
      for (int u = 0; u < 4; ++u)
        at(static_cast<float>(u) / 3.0f, static_cast<float>(v) / 3.0f, p.points[4 * v + u]);
    return p;
  }
};

TEST(BezierEvaluate, ABilinearPatchIsItsBilinearInterpolation) {
  const Bilinear cases[] = {
      // a parallelogram in a tilted plane, longer in u than in v
      {{{0, 0, 0}, {2, 0.5f, 1}, {0.25f, 1, -0.5f}, {2.25f, 1.5f, 0.5f}}},
      // a twisted square (z = uv), off the origin
      {{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}}},
  };
  for (const Bilinear& b : cases) {
    const BezierPatch patch = b.patch();
    for (int i = 0; i <= 8; ++i)
      for (int j = 0; j <= 8; ++j) {
        // Eighths are exact in a float, and the 81 places include the edges and corners of the
        // patch.
        const float u = static_cast<float>(i) / 8.0f, v = static_cast<float>(j) / 8.0f;
        float want[3], got[3];
        b.at(u, v, want);
        evaluateBezier(patch, u, v, got);
        // The control points lie at thirds, which a float rounds, so the two ways of computing
        // agree closely but not to the bit.
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(got[k], want[k], 1e-5f) << "u " << u << " v " << v << " k " << k;
      }
  }
}

TEST(BezierEvaluate, WeighsEachPointByItsBernsteinPolynomialsInUAndV) {
  // Only point (u 1, v 2) lifted: z(u, v) = 3u(1-u)^2 * 3v^2(1-v).
  BezierPatch patch{};
  // Index 9, z alone. The other coordinates stay zero, so out[2] is exactly the weight of this one
  // point.
  patch.points[4 * 2 + 1][2] = 1;
  // At u = v = 0.5 both factors are 3 * 0.5 * 0.25 = 0.375, and their product is 0.140625. The
  // second and third cases swap u and v and expect different heights, so an evaluator that mixed
  // up the two directions would fail.
  const struct {
    float u, v, z;
  } cases[] = {
      {0.5f, 0.5f, 0.140625f},
      {0.25f, 0.75f, 0.177978515625f},
      {0.75f, 0.25f, 0.019775390625f},
      {0.25f, 0.25f, 0.059326171875f},
      {0.0f, 0.5f, 0.0f},
      {1.0f, 0.5f, 0.0f},
  };
  for (const auto& c : cases) {
    float out[3];
    evaluateBezier(patch, c.u, c.v, out);
    EXPECT_NEAR(out[2], c.z, 1e-7f) << "u " << c.u << " v " << c.v;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
  }
}

TEST(BezierEvaluate, CornersAreTheCornerPointsExactly) {
  // Uneven values that fill the float's digits, so that rounding in the evaluator would show in
  // the exact comparison below.
  BezierPatch patch;
  for (int i = 0; i < 16; ++i)
    for (int k = 0; k < 3; ++k)
      patch.points[i][k] =
          std::sin(1.7f * static_cast<float>(i) + 0.3f * static_cast<float>(k)) * 0.37f +
          0.01f * static_cast<float>(k);
  // u picks the column and v the row: (1, 0) is point 3, the end of the first row, and (0, 1) is
  // point 12, the start of the last. There one weight is 1 and the others are 0.
  const struct {
    float u, v;
    int point;
  } corners[] = {{0, 0, 0}, {1, 0, 3}, {0, 1, 12}, {1, 1, 15}};
  for (const auto& c : corners) {
    float out[3];
    evaluateBezier(patch, c.u, c.v, out);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(out[k], patch.points[c.point][k]) << "corner " << c.point << " k " << k;
  }
}

// ---------------------------------------------------------------- the example

class BezierExample : public ::testing::Test {
protected:
  // Runs anew before each test of this fixture. A failed ASSERT in here keeps the test body from
  // running, so the bodies can rely on a full square of patches.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(readBezierPatches(TESSVIEW_EXAMPLES "/surface.bezier", patches, error)) << error;
    // Rounded to the nearest whole number and then checked by squaring: 17 patches would give side
    // 4, and 4 * 4 is not 17.
    side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(patches.size()))));
    // With a side of 1 there would be no neighbours, and the edge tests would pass without
    // comparing anything.
    ASSERT_GE(side, 2);
    ASSERT_EQ(static_cast<size_t>(side * side), patches.size()) << "a square of patches";
  }
  // Patches run row by row, y rising, each row x rising.
  const BezierPatch& at(int row, int column) const {
    // row and column must lie in 0 to side - 1; nothing is checked here, so the callers test for a
    // neighbour before asking for it.
    return patches[static_cast<size_t>(row * side + column)];
  }

  std::vector<BezierPatch> patches;
  int side = 0;
};

TEST_F(BezierExample, NeighboursShareTheirEdgePointsBitForBit) {
  // i walks the four points along an edge, and the 12 bytes compared are the three floats of one
  // point. For i = 2 that is point 11 of the left patch against point 8 of the right one.
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      for (int i = 0; i < 4; ++i) {
        if (c + 1 < side) { // the right column (u = 3) is the next patch's left (u = 0)
          EXPECT_EQ(std::memcmp(at(r, c).points[4 * i + 3], at(r, c + 1).points[4 * i], 12), 0)
              << "patch " << r << "," << c << " row " << i;
        }
        if (r + 1 < side) { // the top row (v = 3) is the patch above's bottom (v = 0)
          EXPECT_EQ(std::memcmp(at(r, c).points[12 + i], at(r + 1, c).points[i], 12), 0)
              << "patch " << r << "," << c << " column " << i;
        }
      }
}

TEST_F(BezierExample, NeighboursMeetWithoutCracks) {
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c)
      for (int i = 0; i <= 16; ++i) {
        // Sixteenths are exact, and both sides are evaluated at the same t. Points between the
        // control points matter, because a difference in the last bit there would open a hairline
        // gap when drawn.
        const float t = static_cast<float>(i) / 16.0f;
        float a[3], b[3];
        if (c + 1 < side) {
          // At u = 1 the weights of the first three columns are zero, and at u = 0 those of the
          // last three, so both results rest on the shared edge points.
          evaluateBezier(at(r, c), 1, t, a);
          evaluateBezier(at(r, c + 1), 0, t, b);
          EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "patch " << r << "," << c << " v " << t;
        }
        if (r + 1 < side) {
          evaluateBezier(at(r, c), t, 1, a);
          evaluateBezier(at(r + 1, c), t, 0, b);
          EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "patch " << r << "," << c << " u " << t;
        }
      }
}

TEST_F(BezierExample, CoversTheSquareWithAModestCurvedSurface) {
  // Start values far outside the allowed heights, so the first point replaces both.
  float lowest = 1e9f, highest = -1e9f;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const BezierPatch& p = at(r, c);
      // Each patch sits in its own cell of the square, u along x, v along y.
      const float cell = 1.0f / static_cast<float>(side);
      // With a side of 4 a cell is 0.25 wide, so column 1 runs from -0.25 to 0. Points 0 and 15
      // are opposite corners and between them fix the place and size of the patch.
      EXPECT_NEAR(p.points[0][0], -0.5f + static_cast<float>(c) * cell, 1e-4f);
      EXPECT_NEAR(p.points[0][1], -0.5f + static_cast<float>(r) * cell, 1e-4f);
      EXPECT_NEAR(p.points[15][0], -0.5f + static_cast<float>(c + 1) * cell, 1e-4f);
      EXPECT_NEAR(p.points[15][1], -0.5f + static_cast<float>(r + 1) * cell, 1e-4f);
      for (const float* point : p.points) {
        EXPECT_TRUE(point[0] >= -0.5f && point[0] <= 0.5f && point[1] >= -0.5f && point[1] <= 0.5f);
        lowest = std::min(lowest, point[2]);
        highest = std::max(highest, point[2]);
      }
    }
  EXPECT_GE(lowest, -0.5f);
  EXPECT_LE(highest, 0.5f);
  // Curved: the middle stands well off the plane through the four outer corners.
  const int middle = side / 2;
  // For an odd side the square's centre is the middle of the middle patch. For an even side it is
  // that patch's first corner: with a side of 4, patch (2, 2) starts at -0.5 + 2 * 0.25 = 0.
  float centre[3];
  evaluateBezier(at(middle, middle), side % 2 ? 0.5f : 0.0f, side % 2 ? 0.5f : 0.0f, centre);
  // The mean of the four outer corners is the height a flat or bilinear sheet through them would
  // have at the centre.
  const float cornerMean = (at(0, 0).points[0][2] + at(0, side - 1).points[3][2] +
                            at(side - 1, 0).points[12][2] + at(side - 1, side - 1).points[15][2]) /
                           4;
  EXPECT_GT(std::fabs(centre[2] - cornerMean), 0.1f);
}

} // namespace
