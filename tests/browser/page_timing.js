// How fast a large check's report page opens in the browser: a sphere of
// about a million triangles (an OBJ this script writes), checked by tessview,
// its page opened in Debian's chromium (headless, playwright-core).
// Prints the page's load event and the first paint of its findings list, in
// ms from the start of navigation, then when the rest (the pictures, the
// patch table) is painted too. Run by hand, not by CTest:
//   node tests/browser/page_timing.js build/tessview/tessview WORKDIR [tessview options...]
"use strict";
const { chromium } = require("playwright-core");
const { spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const [tessview, work, ...extra] = process.argv.slice(2);
if (!tessview || !work) {
  console.error("usage: node page_timing.js TESSVIEW WORKDIR [tessview options...]");
  process.exit(2);
}
fs.mkdirSync(work, { recursive: true });

// A UV sphere of SLICES x STACKS: 2 * SLICES * (STACKS - 1) triangles,
// 998 000 here, inside tessview's limit of a million.
const SLICES = 1000, STACKS = 500;
function writeSphere(file) {
  const out = [];
  out.push("v 0 0 1");
  for (let s = 1; s < STACKS; s++) {
    const theta = Math.PI * s / STACKS;
    for (let i = 0; i < SLICES; i++) {
      const phi = 2 * Math.PI * i / SLICES;
      out.push("v " + (Math.sin(theta) * Math.cos(phi)).toFixed(6) + " " +
               (Math.sin(theta) * Math.sin(phi)).toFixed(6) + " " + Math.cos(theta).toFixed(6));
    }
  }
  out.push("v 0 0 -1");
  const south = 2 + SLICES * (STACKS - 1); // OBJ indices start at 1
  const ring = (s, i) => 2 + (s - 1) * SLICES + (i % SLICES);
  let triangles = 0;
  for (let i = 0; i < SLICES; i++) {
    out.push("f 1 " + ring(1, i) + " " + ring(1, i + 1));
    out.push("f " + south + " " + ring(STACKS - 1, i + 1) + " " + ring(STACKS - 1, i));
    triangles += 2;
    for (let s = 1; s < STACKS - 1; s++) {
      const a = ring(s, i), b = ring(s, i + 1), c = ring(s + 1, i + 1), d = ring(s + 1, i);
      out.push("f " + a + " " + d + " " + c, "f " + a + " " + c + " " + b);
      triangles += 2;
    }
  }
  fs.writeFileSync(file, out.join("\n") + "\n");
  return triangles;
}

(async () => {
  const mesh = path.join(work, "sphere.obj");
  const page = path.join(work, "page.html");
  const triangles = writeSphere(mesh);
  const started = process.hrtime.bigint();
  const run = spawnSync(tessview, ["--check", "--scene", "mesh", "--mesh", mesh, ...extra,
                                   "--report", page], { encoding: "utf8", maxBuffer: 1 << 30 });
  const checkMs = Number(process.hrtime.bigint() - started) / 1e6;
  if (run.status !== 0 && run.status !== 3) {
    console.error("tessview --check ended with status " + run.status + ":\n" + run.stderr);
    process.exit(1);
  }
  const findings = run.stdout.split("\n").filter((l) => /^(\S+: )?(crack|count|cull|coordinates|driver|nothing drawn): /.test(l)).length;

  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium",
                                          args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const tab = await browser.newPage({ viewport: { width: 1024, height: 900 } });
    // Before the page's own script: note when it marks its findings list
    // shown (data-list), then the frame after that, which paints it, and
    // when it marks itself ready (data-ready: everything painted).
    await tab.addInitScript(() => {
      window.__timing = {};
      new MutationObserver(() => {
        const body = document.body;
        if (!body) return;
        if (body.dataset.list === "shown" && window.__timing.listFilled === undefined) {
          window.__timing.listFilled = performance.now();
          requestAnimationFrame(() => setTimeout(() => { window.__timing.listPainted = performance.now(); }));
        }
        if (body.dataset.ready === "true" && window.__timing.ready === undefined)
          window.__timing.ready = performance.now();
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ["data-list", "data-ready"] });
    });
    await tab.goto("file://" + path.resolve(page), { waitUntil: "load", timeout: 120000 });
    // (waitForFunction polls by evaluating text, which the page's policy forbids)
    await tab.waitForSelector("body[data-ready=true]", { timeout: 120000 });
    await tab.evaluate(() => new Promise((resolve) => {
      const poll = () => (window.__timing.listPainted !== undefined ? resolve() : setTimeout(poll, 10));
      poll();
    }));
    const t = await tab.evaluate(() => {
      const nav = performance.getEntriesByType("navigation")[0];
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      return { load: nav.loadEventEnd, fcp: paint ? paint.startTime : NaN,
               filled: window.__timing.listFilled, painted: window.__timing.listPainted,
               ready: window.__timing.ready, shown: document.querySelectorAll(".finding").length };
    });
    const mib = (fs.statSync(page).size / (1 << 20)).toFixed(1);
    console.log("mesh: " + triangles + " triangles; check and page: " + checkMs.toFixed(0) +
                " ms, status " + run.status + ", " + findings + " findings; page " + mib + " MiB");
    console.log("load event: " + t.load.toFixed(0) + " ms");
    console.log("first contentful paint: " + t.fcp.toFixed(0) + " ms");
    console.log("findings list filled: " + t.filled.toFixed(0) + " ms, painted: " + t.painted.toFixed(0) +
                " ms (" + t.shown + " findings shown)");
    console.log("pictures and patch table painted (ready): " + t.ready.toFixed(0) + " ms");
    const slowest = Math.max(t.load, t.painted);
    console.log(slowest < 2000 ? "within the goal of 2 s" : "over the goal of 2 s");
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
