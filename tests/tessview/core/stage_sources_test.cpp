// A user's stage files: found by name, split from a composite file, and the
// compiler's messages turned into file:line form.
#include "tessview/core/stage_sources.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace tessview;

namespace {

// Gives each test its own stage folder: SetUp makes it before the body and TearDown deletes it
// with its contents, even when an ASSERT has ended the body early.
class TessviewStageFiles : public ::testing::Test {
protected:
  void SetUp() override { dir = freshTestFolder("tessview-stages"); }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces a file of the same name. Binary mode keeps line ends exactly as given, which the
  // "\r\n" case needs, and the temporary stream closes at the end of the statement, so the text is
  // on disk before the code under test reads it.
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

} // namespace

TEST(TessviewStageNames, ByExtensionOrTheDemosNames) {
  struct Row {
    const char* name;
    tesskit::CompositeStage stage;
  };
  // kCompositeStageCount stands for "not a stage". The refused names show the limits: ".vert" has
  // nothing before its extension, "4.vsh" uses a short extension that counts only after "3", and
  // "a.vert~" is an editor's backup.
  const Row rows[] = {
      {"a.vert", tesskit::kCompositeVertex},      {"b.tesc", tesskit::kCompositeTessControl},
      {"c.tese", tesskit::kCompositeTessEval},    {"d.geom", tesskit::kCompositeGeometry},
      {"e.frag", tesskit::kCompositeFragment},    {"3.vsh", tesskit::kCompositeVertex},
      {"3.tcs", tesskit::kCompositeTessControl},  {"3.tes", tesskit::kCompositeTessEval},
      {"3.gsh", tesskit::kCompositeGeometry},     {"3.fsh", tesskit::kCompositeFragment},
      {".vert", tesskit::kCompositeStageCount},   {"4.vsh", tesskit::kCompositeStageCount},
      {"a.vert~", tesskit::kCompositeStageCount}, {"notes.txt", tesskit::kCompositeStageCount},
  };
  for (const Row& row : rows)
    EXPECT_EQ(stageOfFileName(row.name), row.stage) << row.name;
}

TEST_F(TessviewStageFiles, FindsOneFilePerStageInLoadOrder) {
  // README and p.vert.bak must be passed over: neither ends in a stage's extension, although the
  // second contains one.
  for (const char* name : {"p.vert", "p.frag", "p.tese", "p.tesc", "README", "p.vert.bak"})
    write(name, "x");
  std::vector<std::string> paths;
  std::string error;
  ASSERT_TRUE(findStageFiles(dir.string(), paths, error)) << error;
  // Load order puts the fragment stage second, before both tessellation stages. It is neither the
  // pipeline's order, nor the alphabet's, nor the order in which the files were written.
  EXPECT_EQ(paths, (std::vector<std::string>{path("p.vert"), path("p.frag"), path("p.tesc"),
                                             path("p.tese")}));
}

TEST_F(TessviewStageFiles, RefusesTwoFilesForAStageOrAMissingStage) {
  write("a.vert", "x");
  write("3.vsh", "x");
  write("a.frag", "x");
  write("a.tese", "x");
  std::vector<std::string> paths;
  std::string error;
  EXPECT_FALSE(findStageFiles(dir.string(), paths, error));
  // Both naming styles count for the same stage. The names must come out as 3.vsh and then a.vert
  // although a.vert was written first; std::filesystem promises no order when it lists a folder,
  // so the message cannot lean on it.
  EXPECT_EQ(error, "two vertex stages in '" + dir.string() +
                       "': 3.vsh and a.vert (accepted: one file per stage)");
  // Taking away 3.vsh settles the duplicate, and taking away a.tese leaves a vertex and a fragment
  // stage. The control stage is absent as well, but it is optional, so the error names only the
  // evaluation stage.
  fs::remove(dir / "3.vsh");
  fs::remove(dir / "a.tese");
  EXPECT_FALSE(findStageFiles(dir.string(), paths, error));
  EXPECT_EQ(error, "no tess evaluation stage in '" + dir.string() +
                       "' (accepted: *.vert, *.tesc, *.tese, *.geom, *.frag or 3.vsh, 3.tcs, "
                       "3.tes, 3.gsh, 3.fsh; vertex, tess evaluation and fragment are needed)");
  // A folder that does not exist gets its own message instead of being reported as one that lacks
  // a stage.
  EXPECT_FALSE(findStageFiles(path("missing"), paths, error));
  EXPECT_EQ(error, "cannot read the folder '" + path("missing") +
                       "' (accepted: a folder of stage files: *.vert, *.tesc, *.tese, *.geom, "
                       "*.frag or 3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh; vertex, tess evaluation and "
                       "fragment are needed)");
}

// A folder of SPIR-V stages given to GL: the refusal says what they need,
// not that the folder has no vertex stage.
TEST_F(TessviewStageFiles, SaysThatSpirvStagesNeedVulkan) {
  for (const char* name : {"a.vert.spv", "a.tesc.spv", "a.tese.spv", "a.frag.spv"})
    write(name, "x");
  std::vector<std::string> paths;
  std::string error;
  EXPECT_FALSE(findStageFiles(dir.string(), paths, error));
  EXPECT_EQ(error, "'" + dir.string() +
                       "' holds SPIR-V stages (*.spv), which only --api vulkan runs (accepted: "
                       "--api vulkan, or GLSL stages: *.vert, *.tesc, *.tese, *.geom, *.frag or "
                       "3.vsh, 3.tcs, 3.tes, 3.gsh, 3.fsh)");
  // With the needed GLSL stages beside them, the .spv files are ignored. The refusal is meant only
  // for a folder whose GLSL stages are missing.
  for (const char* name : {"a.vert", "a.tese", "a.frag"})
    write(name, "x");
  EXPECT_TRUE(findStageFiles(dir.string(), paths, error)) << error;
}

TEST_F(TessviewStageFiles, ReadsFilesAndRefusesAnEmptyOne) {
  write("a.vert", "void main() {}\n");
  write("a.frag", "");
  std::vector<StageSource> stages;
  std::string error;
  ASSERT_TRUE(readStageFiles({path("a.vert")}, stages, error)) << error;
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0].stage, tesskit::kCompositeVertex);
  EXPECT_EQ(stages[0].file, path("a.vert"));
  EXPECT_EQ(stages[0].firstLine, 1);
  EXPECT_EQ(stages[0].text, "void main() {}\n");
  // One empty file fails the whole call, even after a readable one, and the error names the file
  // at fault.
  EXPECT_FALSE(readStageFiles({path("a.vert"), path("a.frag")}, stages, error));
  EXPECT_EQ(error, path("a.frag") + ": cannot be read or is empty");
}

TEST_F(TessviewStageFiles, CompositeSectionsKnowTheirFirstLine) {
  write("all.glsl", "// notes\n--vertex\nv1\nv2\n--tesseval\ne1\n--Fragment\r\nf1\n");
  std::vector<StageSource> stages;
  std::string error;
  bool usage = true;
  ASSERT_TRUE(readComposite(path("all.glsl"), stages, error, usage)) << error;
  ASSERT_EQ(stages.size(), 3u);
  EXPECT_EQ(stages[0].stage, tesskit::kCompositeVertex);
  EXPECT_EQ(stages[0].firstLine, 3);
  EXPECT_EQ(stages[0].text, "v1\nv2\n");
  // The stages come back in load order, not in the file's: the fragment section is last in the
  // file but second here, and it keeps its own first line, 8.
  EXPECT_EQ(stages[1].stage, tesskit::kCompositeFragment);
  EXPECT_EQ(stages[1].firstLine, 8);
  EXPECT_EQ(stages[1].text, "f1\n");
  EXPECT_EQ(stages[2].stage, tesskit::kCompositeTessEval);
  EXPECT_EQ(stages[2].firstLine, 6);
  for (const StageSource& s : stages)
    EXPECT_EQ(s.file, path("all.glsl"));

  // The control section is absent too, but only the required tesseval section is reported.
  write("part.glsl", "--vertex\nv\n--fragment\nf\n");
  EXPECT_FALSE(readComposite(path("part.glsl"), stages, error, usage));
  EXPECT_EQ(error, path("part.glsl") +
                       ": no --tesseval section (accepted: --vertex, --tesscontrol, --tesseval, "
                       "--geometry, --fragment; vertex, tesseval and fragment are needed)");
  EXPECT_TRUE(usage);
}

// A composite file that is not there is bad usage, as a folder without the
// stages is; one that reads as empty is not (an editor may be saving it).
TEST_F(TessviewStageFiles, AMissingCompositeFileIsBadUsageAnEmptyOneIsNot) {
  std::vector<StageSource> stages;
  std::string error;
  // Starts false, so the true expected after the first call must have been set by readComposite.
  // The empty file later has to turn it back to false, which shows that the flag is written for
  // both outcomes.
  bool usage = false;
  EXPECT_FALSE(readComposite(path("none.glsl"), stages, error, usage));
  EXPECT_TRUE(usage);
  EXPECT_EQ(error, "'" + path("none.glsl") +
                       "' cannot be opened: No such file or directory (accepted: a readable file "
                       "of --vertex, --tesscontrol, --tesseval, --geometry, --fragment sections)");
  // A folder can sometimes be opened like a file and fail only when read, so it is tested apart
  // from a missing path; it must count as bad usage and not as an empty file.
  EXPECT_FALSE(readComposite(dir.string(), stages, error, usage));
  EXPECT_TRUE(usage);
  // Only the start of the message is compared, up to the list of accepted input.
  EXPECT_EQ(error.rfind("'" + dir.string() + "' cannot be opened: Is a directory (accepted: ", 0),
            0u)
      << error;
  write("empty.glsl", "");
  EXPECT_FALSE(readComposite(path("empty.glsl"), stages, error, usage));
  EXPECT_FALSE(usage);
  EXPECT_EQ(error, path("empty.glsl") + ": cannot be read or is empty");
}

TEST(TessviewStageLog, NamesFileAndLine) {
  // firstLine is the line of the user's file on which the compiled text began, as StageSource
  // records it.
  struct Row {
    const char* log;
    int firstLine;
    const char* named;
  };
  const Row rows[] = {
      {"0:12(5): error: syntax error, unexpected IDENTIFIER\n", 1,
       "a.frag:12:5: error: syntax error, unexpected IDENTIFIER\n"},
      {"0:3(1): error: x\n0:4(10): warning: y\n", 10,
       "a.frag:12:1: error: x\na.frag:13:10: warning: y\n"},
      {"0(7) : error C0000: syntax error\r\n", 1, "a.frag:7: error C0000: syntax error\n"},
      {"error: linking failed\n\n", 1, "a.frag: error: linking failed\n"},
      {"0:x(1): odd\n", 1, "a.frag: 0:x(1): odd\n"},
      {"", 1, ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(nameLogLines(row.log, "a.frag", row.firstLine), row.named) << row.log;
}
