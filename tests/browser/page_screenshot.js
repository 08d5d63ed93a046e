// The guide's picture of the report page: a cracked grid checked by
// tessview, its page opened in Debian's chromium (headless, playwright-core),
// its first crack selected, the page's top saved as a PNG. Run by hand:
//   node tests/browser/page_screenshot.js build/tessview/tessview docs/tessview-report-page.png
"use strict";
const { chromium } = require("playwright-core");
const { spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const [tessview, png] = process.argv.slice(2);
if (!tessview || !png) {
  console.error("usage: node page_screenshot.js TESSVIEW OUT.png");
  process.exit(2);
}

(async () => {
  // Neighbours whose centres give their shared edge different levels crack.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "tessview-page-"));
  const page = path.join(work, "cracked.html");
  const run = spawnSync(tessview, ["--check", "--scene", "grid", "--grid", "3", "--domain", "quads",
                                   "--outer", "4.2", "--camera", "0,0,0.5", "--lod", "centre",
                                   "--size", "300x200", "--report", page], { encoding: "utf8" });
  if (run.status !== 3) {
    console.error("expected the cracked grid's findings (status 3), got " + run.status + ":\n" + run.stderr);
    process.exit(1);
  }
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
                                          args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const tab = await browser.newPage({ viewport: { width: 1024, height: 900 } });
    await tab.goto("file://" + page);
    await tab.waitForSelector("body[data-ready=true]");
    await tab.click(".finding");
    await tab.screenshot({ path: png });
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
