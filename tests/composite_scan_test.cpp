#include <tesskit/shaders/composite_scan.h>

#include <gtest/gtest.h>

using namespace tesskit;

namespace {

// The section texts that a scan of text selects, by stage; "" when none.
struct Texts {
  std::string vertex, fragment, geometry, tessControl, tessEval;
};

Texts scan(const std::string& text) {
  const CompositeSections s = scanComposite(reinterpret_cast<const uint8_t*>(text.data()),
                                            static_cast<int32_t>(text.size()), 0);
  auto piece = [&](int k) {
    const SectionRange& r = s.ranges[k];
    return r.empty()
               ? std::string()
               : text.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
  };
  return {piece(kCompositeVertex), piece(kCompositeFragment), piece(kCompositeGeometry),
          piece(kCompositeTessControl), piece(kCompositeTessEval)};
}

struct Case {
  const char* name;
  std::string text;
  Texts expected;
};

} // namespace

TEST(CompositeScan, Sections) {
  const Case cases[] = {
      {"fragment before vertex", "--fragment\nF\n--vertex\nV\n", {"V\n", "F\n", "", "", ""}},
      {"all five",
       "--vertex\nv\n--fragment\nf\n--geometry\ng\n--tesscontrol\nc\n--tesseval\ne",
       {"v\n", "f\n", "g\n", "c\n", "e"}},
      {"mixed case, spaces, CR",
       "--VerTex\nA\n--  FRAGMENT \t\nB\n--geometry\r\nC\r\n",
       {"A\n", "B\n", "C\r\n", "", ""}},
      {"no space needed", "--tessEval\nx\n", {"", "", "", "", "x\n"}},
      {"three hyphens ignored", "---vertex\nA\n--fragment\nB\n", {"", "B\n", "", "", ""}},
      {"trailing word ignored", "--vertex main\nA\n--fragment\nB\n", {"", "B\n", "", "", ""}},
      {"decrement acts as header",
       "--vertex\nint i;\n--i;\nlost\n--fragment\nF\n",
       {"int i;\n", "F\n", "", "", ""}},
      {"byte-order mark hides the first header",
       "\xEF\xBB\xBF--vertex\nV\n--fragment\nF\n",
       {"", "F\n", "", "", ""}},
      {"second vertex with content wins",
       "--vertex\nfirst\n--vertex\nsecond\n",
       {"second\n", "", "", "", ""}},
      {"second vertex empty keeps the first",
       "--vertex\nfirst\n--vertex\n--fragment\nF\n",
       {"first\n", "F\n", "", "", ""}},
      {"header on the last line", "--fragment\nF\n--vertex", {"", "F\n", "", "", ""}},
      {"header with newline at the end", "--vertex\n", {"", "", "", "", ""}},
      {"text before the first header", "junk\nmore\n--vertex\nV", {"V", "", "", "", ""}},
      {"empty lines are content", "--vertex\n\n\n--fragment\nF\n", {"\n\n", "F\n", "", "", ""}},
      {"indented hyphens are content", "--vertex\n --x\n-\n", {" --x\n-\n", "", "", "", ""}},
      {"empty name ignored", "--\nA\n--vertex\nV\n", {"V\n", "", "", "", ""}},
      {"no headers", "void main() {}\n", {"", "", "", "", ""}},
      {"empty text", "", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    const Texts t = scan(c.text);
    EXPECT_EQ(t.vertex, c.expected.vertex) << c.name;
    EXPECT_EQ(t.fragment, c.expected.fragment) << c.name;
    EXPECT_EQ(t.geometry, c.expected.geometry) << c.name;
    EXPECT_EQ(t.tessControl, c.expected.tessControl) << c.name;
    EXPECT_EQ(t.tessEval, c.expected.tessEval) << c.name;
  }
}

TEST(CompositeScan, StartsAtTheCursor) {
  const std::string text = "--vertex\nA\n--fragment\nB\n";
  const CompositeSections s =
      scanComposite(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 11);
  EXPECT_TRUE(s.ranges[kCompositeVertex].empty());
  EXPECT_EQ(s.ranges[kCompositeFragment].start, 22);
  EXPECT_EQ(s.ranges[kCompositeFragment].end, 24);
}

TEST(CompositeScan, KeywordMatching) {
  EXPECT_EQ(compositeKeyword("vertex"), kCompositeVertex);
  EXPECT_EQ(compositeKeyword(" TessControl\r"), kCompositeTessControl);
  EXPECT_EQ(compositeKeyword("tess control"), -1);
  EXPECT_EQ(compositeKeyword("vertex2"), -1);
  EXPECT_EQ(compositeKeyword("VERTEX\xA0"), -1);
}
