#include <tesskit/shaders/varying_names.h>

#include <gtest/gtest.h>

using namespace tesskit;

TEST(VaryingNames, SplitsAtRunsOfSpacesAndCommas) {
  struct Case {
    std::string list;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a, b,,c", {"a", "b", "c"}}, {"", {}},           {" , ,", {}}, {"  pos  ", {"pos"}},
      {",x,y,", {"x", "y"}},        {"a\tb", {"a\tb"}}, // only spaces and commas separate
  };
  for (const Case& c : cases)
    EXPECT_EQ(splitVaryingNames(c.list), c.names) << '"' << c.list << '"';
}

TEST(VaryingNames, KeepsAtMost128NamesAndNeverCutsLongLists) {
  std::string list;
  for (int i = 0; i < 300; ++i)
    list += "name" + std::to_string(i) + ", ";
  ASSERT_GT(list.size(), 2048u);
  const std::vector<std::string> names = splitVaryingNames(list);
  ASSERT_EQ(names.size(), kMaxVaryingNames);
  EXPECT_EQ(names.front(), "name0");
  EXPECT_EQ(names.back(), "name127");

  const std::string longName(5000, 'v');
  EXPECT_EQ(splitVaryingNames("a " + longName), (std::vector<std::string>{"a", longName}));
}
