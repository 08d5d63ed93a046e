#include "tessview/core/title.h"

#include "tessview/core/rules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessview {

namespace {

// "inner A B, outer C D E F" (a part left out when the domain has none).
template <typename Text>
std::string levelList(const UsedLevels& used, Text text) {
  std::string list;
  if (used.inner > 0) {
    list += "inner";
    for (int i = 0; i < used.inner; ++i)
      list += " " + text(true, i);
    list += ", ";
  }
  list += "outer";
  for (int i = 0; i < used.outer; ++i)
    list += " " + text(false, i);
  return list;
}

} // namespace

std::string levelText(float level) {
  char text[48];
  const bool plain = level < 1e7f && level > -1e7f;
  for (int digits = plain ? 0 : 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, plain ? "%.*f" : "%.*g", digits, static_cast<double>(level));
    if (std::strtof(text, nullptr) == level)
      break;
  }
  return text;
}

std::string titleText(const TessSettings& s, long long counted, long long predicted, int maxLevel) {
  const UsedLevels used = usedLevels(s.domain);
  std::string title = std::string(domainName(s.domain)) + ", " + spacingName(s.spacing) + ", ";
  title += levelList(used,
                     [&](bool inner, int i) { return levelText(inner ? s.inner[i] : s.outer[i]); });
  std::string noun = primitiveName(s);
  if (counted == 1)
    noun.pop_back(); // "1 triangle", "1 line", "1 point"
  title += ": " + std::to_string(counted) + " " + noun +
           " (rules: " + (predicted < 0 ? std::string("n/a") : std::to_string(predicted)) + ")";
  if (patchDiscarded(s))
    return title + " [GL: discarded]";

  const EffectiveLevels e = effectiveLevels(s, maxLevel);
  bool differs = false;
  for (int i = 0; i < used.inner; ++i)
    differs = differs || static_cast<float>(e.inner[i]) != s.inner[i];
  for (int i = 0; i < used.outer; ++i)
    differs = differs || static_cast<float>(e.outer[i]) != s.outer[i];
  if (differs)
    title +=
        " [GL: " +
        levelList(used, [&](bool inner,
                            int i) { return std::to_string(inner ? e.inner[i] : e.outer[i]); }) +
        "]";
  return title;
}

namespace {

// "2" or "2-4.5": the range of values.
std::string rangeText(float low, float high) {
  return low == high ? levelText(low) : levelText(low) + "-" + levelText(high);
}

} // namespace

std::string sceneTitleText(const char* scene, const TessSettings& s,
                           const std::vector<PatchLevels>& patches, long long counted,
                           long long predicted, int maxLevel) {
  const bool single = patches.empty();
  bool same = true;
  for (const PatchLevels& p : patches)
    same = same && std::memcmp(p.outer, patches[0].outer, sizeof p.outer) == 0 &&
           std::memcmp(p.inner, patches[0].inner, sizeof p.inner) == 0;
  const TessSettings levels = !single && same ? withLevels(s, patches[0]) : s;
  if (single || same) {
    const std::string title = titleText(levels, counted, predicted, maxLevel);
    return std::strcmp(scene, "patch") == 0 ? title : std::string(scene) + ", " + title;
  }

  const UsedLevels used = usedLevels(s.domain);
  float low[6], high[6];   // the written levels: inner 0-1, outer 2-5
  int lowGl[6], highGl[6]; // GL's segment counts over the patches it keeps
  std::fill(low, low + 6, 0.0f);
  std::fill(high, high + 6, 0.0f);
  std::fill(lowGl, lowGl + 6, 0);
  std::fill(highGl, highGl + 6, 0);
  int discarded = 0, kept = 0;
  for (size_t n = 0; n < patches.size(); ++n) {
    const TessSettings one = withLevels(s, patches[n]);
    const float values[6] = {one.inner[0], one.inner[1], one.outer[0],
                             one.outer[1], one.outer[2], one.outer[3]};
    for (int i = 0; i < 6; ++i) {
      low[i] = n == 0 ? values[i] : std::min(low[i], values[i]);
      high[i] = n == 0 ? values[i] : std::max(high[i], values[i]);
    }
    if (patchDiscarded(one)) {
      ++discarded;
      continue;
    }
    const EffectiveLevels e = effectiveLevels(one, maxLevel);
    const int counts[6] = {e.inner[0], e.inner[1], e.outer[0], e.outer[1], e.outer[2], e.outer[3]};
    for (int i = 0; i < 6; ++i) {
      lowGl[i] = kept == 0 ? counts[i] : std::min(lowGl[i], counts[i]);
      highGl[i] = kept == 0 ? counts[i] : std::max(highGl[i], counts[i]);
    }
    ++kept;
  }
  std::string title =
      std::string(scene) + ", " + domainName(s.domain) + ", " + spacingName(s.spacing) + ", ";
  title += levelList(used, [&](bool inner, int i) {
    const int k = inner ? i : 2 + i;
    return rangeText(low[k], high[k]);
  });
  std::string noun = primitiveName(s);
  if (counted == 1)
    noun.pop_back();
  title += ": " + std::to_string(counted) + " " + noun +
           " (rules: " + (predicted < 0 ? std::string("n/a") : std::to_string(predicted)) + ")";
  std::string gl;
  if (kept > 0)
    gl = levelList(used, [&](bool inner, int i) {
      const int k = inner ? i : 2 + i;
      return lowGl[k] == highGl[k] ? std::to_string(lowGl[k])
                                   : std::to_string(lowGl[k]) + "-" + std::to_string(highGl[k]);
    });
  if (discarded > 0)
    gl += (gl.empty() ? "" : "; ") + std::to_string(discarded) + " of " +
          std::to_string(patches.size()) + " patches discarded";
  return title + " [GL: " + gl + "]";
}

} // namespace tessview
