// tessview's report pages in a real browser: Debian's chromium, headless,
// driven by playwright-core (never a browser of its own). Each page is made
// by tessview --check; the test reads the page's own state and its DOM.
//   node report_pages_test.js TESSVIEW WORKDIR
"use strict";
const { chromium } = require("playwright-core");
const { execFileSync, spawnSync } = require("child_process");
const fs = require("fs");
const path = require("path");

const [tessview, work] = process.argv.slice(2);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
let failures = 0;
function expect(ok, what) {
  if (!ok) { failures++; console.error("FAILED: " + what); }
}

// Runs tessview; its status and the finding lines it printed.
function check(name, args) {
  const run = spawnSync(tessview, ["--check", ...args, "--report", path.join(work, name + ".html"),
                                   "--report", path.join(work, name + ".xml")],
                        { cwd: work, encoding: "utf8" });
  const lines = run.stdout.split("\n").filter((l) => /^(\S+: )?(crack|count|cull|coordinates|driver|nothing drawn): /.test(l));
  return { status: run.status, lines, stdout: run.stdout, stderr: run.stderr };
}

async function open(browser, name) {
  const page = await browser.newPage({ viewport: { width: 1024, height: 900 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  let dialogs = 0;
  page.on("dialog", async (d) => { dialogs++; await d.dismiss(); });
  await page.goto("file://" + path.join(work, name + ".html"));
  await page.waitForSelector("body[data-ready=true]");
  return { page, errors, dialogs: () => dialogs };
}

const shownFindings = (page) => page.$$eval(".finding", (l) => l.filter((e) => !e.hidden).length);

(async () => {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu"],
  });
  try {
    // Cracks: neighbours whose centres give their shared edge different levels.
    const crackedScene = ["--scene", "grid", "--grid", "3", "--domain", "quads", "--outer", "4.2",
                          "--camera", "0,0,0.5", "--lod", "centre", "--size", "300x200"];
    const cracked = check("cracked", crackedScene);
    expect(cracked.status === 3, "the cracked grid has findings: " + cracked.stderr);
    // Its JUnit XML validates against the common schema, a failure a finding.
    const xsd = path.join(__dirname, "junit.xsd");
    const lint = spawnSync("xmllint", ["--noout", "--schema", xsd, path.join(work, "cracked.xml")],
                           { encoding: "utf8" });
    expect(lint.status === 0, "the JUnit XML validates: " + lint.stderr);
    const xml = fs.readFileSync(path.join(work, "cracked.xml"), "utf8");
    expect((xml.match(/<failure /g) || []).length + (xml.match(/<error /g) || []).length ===
           cracked.lines.length, "a failure or error a finding");
    {
      const { page, errors } = await open(browser, "cracked");
      expect(await shownFindings(page) === cracked.lines.length,
             "the page shows as many findings as the text: " + cracked.lines.length);
      const texts = await page.$$eval(".finding", (l) => l.map((e) => e.textContent));
      expect(JSON.stringify(texts) === JSON.stringify(cracked.lines), "the page's lines are the text's");
      // Selecting a crack (keyboard: Enter) marks its two patches and rings its place.
      const first = cracked.lines[0];
      const patches = [...first.matchAll(/patch (\d+)/g)].map((m) => Number(m[1])).sort();
      await page.focus(".finding");
      await page.keyboard.press("Enter");
      const marked = (await page.evaluate(() => window.tessviewReport.markedPatches())).sort();
      expect(JSON.stringify(marked) === JSON.stringify(patches),
             "the crack marks patches " + patches + ", marked " + marked);
      expect(await page.evaluate(() => window.tessviewReport.rings()) > 0, "the crack's place is ringed");
      // Filters: an outer pair off hides its findings, on shows them again.
      const pair = await page.$eval("#filters input[data-filter^='outer']", (e) => e.dataset.filter);
      const withPair = cracked.lines.filter((l) => {
        const sides = [...l.matchAll(/outer\[(\d)\]/g)].map((m) => "outer[" + m[1] + "]");
        return sides.join("/") === pair;
      }).length;
      await page.click(`#filters input[data-filter='${pair}']`);
      expect(await shownFindings(page) === cracked.lines.length - withPair, "the pair's filter hides " + withPair);
      await page.click(`#filters input[data-filter='${pair}']`);
      expect(await shownFindings(page) === cracked.lines.length, "and shows them again");
      await page.click("#filters input[data-filter='crack']");
      expect(await shownFindings(page) === 0, "the kind's filter hides every crack");
      // The patch table: only patches in findings.
      await page.check("#only-found");
      const rows = await page.$$eval(".prow", (l) => l.length);
      const named = new Set(cracked.lines.flatMap((l) => [...l.matchAll(/patch (\d+)/g)].map((m) => m[1])));
      expect(rows === named.size, "the table keeps the " + named.size + " patches in findings, shows " + rows);
      await page.click(".prow");
      const one = await page.evaluate(() => window.tessviewReport.markedPatches());
      expect(one.length === 1, "selecting a patch marks it alone");
      // The levels picture the page paints: at a patch's centre, the colour
      // the driver's own levels picture (--color levels) gives that patch's
      // lines.
      execFileSync(tessview, [...crackedScene, "--color", "levels", "--render", path.join(work, "levels.png")]);
      const driverPng = "data:image/png;base64," + fs.readFileSync(path.join(work, "levels.png")).toString("base64");
      const compared = await page.evaluate(async (src) => {
        const p = window.tessviewReport.current();
        // The patch whose centre is nearest the lower left quarter, clear of the legend.
        let best = -1, bestD = Infinity, centre = null;
        for (let i = 0; i < p.outlines; ++i) {
          const o = window.tessviewReport.outline(i);
          if (o.length < 8) continue;
          let x = 0, y = 0;
          for (let k = 0; k < o.length; k += 2) { x += o[k]; y += o[k + 1]; }
          x /= o.length / 2; y /= o.length / 2;
          const d = Math.hypot(x - p.width * 0.25, y - p.height * 0.7);
          if (d < bestD) { bestD = d; best = i; centre = [Math.round(x), Math.round(y)]; }
        }
        const painted = document.getElementById("levels-canvas").getContext("2d")
          .getImageData(centre[0], centre[1], 1, 1).data;
        const img = new Image();
        img.src = src;
        await img.decode();
        const c = document.createElement("canvas");
        c.width = img.width; c.height = img.height;
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0);
        // The commonest colour of the lines around the centre (background: dark grey).
        const r = 6;
        const px = g.getImageData(centre[0] - r, centre[1] - r, 2 * r + 1, 2 * r + 1).data;
        const seen = new Map();
        for (let k = 0; k < px.length; k += 4) {
          if (px[k] + px[k + 1] + px[k + 2] < 100) continue;
          const key = px[k] + "," + px[k + 1] + "," + px[k + 2];
          seen.set(key, (seen.get(key) || 0) + 1);
        }
        const lines = [...seen.entries()].sort((a, b) => b[1] - a[1])[0];
        return { patch: best, centre, painted: [...painted.slice(0, 3)], driver: lines ? lines[0].split(",").map(Number) : null };
      }, driverPng);
      expect(compared.driver && compared.painted.every((v, k) => Math.abs(v - compared.driver[k]) <= 3),
             "the levels picture at patch " + compared.patch + "'s centre " + compared.centre + " is " +
             compared.painted + ", the driver's lines " + compared.driver);
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
    // A clean check: zero findings, no marks.
    const clean = check("clean", ["--scene", "grid", "--size", "300x200"]);
    expect(clean.status === 0, "the plain grid is clean");
    {
      const { page, errors } = await open(browser, "clean");
      expect(await shownFindings(page) === 0, "a clean check shows no finding");
      const head = await page.$$eval("#patch-head button", (l) => l.map((e) => e.textContent));
      expect(!head.includes("type") && head.length === 6, "the grid's table keeps its six columns: " + head);
      expect((await page.evaluate(() => window.tessviewReport.markedPatches())).length === 0, "and no mark");
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
    // The subdiv scene: the patch table adds each patch's type, depth and
    // transition edges, as the JSON report gives them.
    const cage = path.join(__dirname, "..", "..", "tessview", "examples", "house.obj");
    const subdiv = check("subdiv", ["--scene", "subdiv", "--mesh", cage, "--size", "300x200",
                                    "--report", path.join(work, "subdiv.json")]);
    expect(subdiv.status === 0, "the subdiv scene is clean");
    {
      const { page, errors } = await open(browser, "subdiv");
      const head = await page.$$eval("#patch-head button", (l) => l.map((e) => e.textContent));
      expect(JSON.stringify(head.slice(-3)) === JSON.stringify(["type", "depth", "transition edges"]),
             "the subdiv columns close the head: " + head);
      const patches = JSON.parse(fs.readFileSync(path.join(work, "subdiv.json"), "utf8")).patches;
      const outer = [1, 2, 3, 0];
      const rows = await page.$$eval(".prow", (l) => l.map((r) => [...r.children].map((c) => c.textContent)));
      expect(rows.length > 0, "the table shows rows");
      for (const r of rows) {
        const s = patches[Number(r[0])].subdiv;
        const edges = outer.filter((o, bit) => s.transitionEdges & (1 << bit)).map((o) => "outer[" + o + "]").join(" ");
        expect(JSON.stringify(r.slice(-3)) === JSON.stringify([s.type, String(s.depth), edges]),
               "patch " + r[0] + " shows " + r.slice(-3) + " for " + JSON.stringify(s));
      }
      expect(rows.some((r) => r[r.length - 1] !== ""), "a row in view has a transition edge");
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
    // The patch table's cells are the JSON report's patches, every one, on
    // a sheet of more patches than 16 bits number (its columns then 32 bits
    // wide) under the distance rule, seen close (levels of many values).
    const sheet = path.join(work, "sheet.obj");
    {
      const n = 130, lines = [];
      for (let y = 0; y < n; ++y) for (let x = 0; x < n; ++x) lines.push("v " + x / n + " " + y / n + " 0");
      for (let y = 0; y + 1 < n; ++y)
        for (let x = 0; x + 1 < n; ++x) {
          const a = 1 + y * n + x, b = a + 1, c = a + n + 1, d = a + n;
          lines.push("f " + a + " " + b + " " + c, "f " + a + " " + c + " " + d);
        }
      fs.writeFileSync(sheet, lines.join("\n") + "\n");
    }
    const wide = check("wide", ["--scene", "mesh", "--mesh", sheet, "--lod", "distance", "--camera", "0,20,0.3",
                                "--size", "300x200",
                                "--report", path.join(work, "wide.json")]);
    expect(wide.status === 0 || wide.status === 3, "the sheet checks: " + wide.stderr);
    {
      const { page, errors } = await open(browser, "wide");
      const patches = JSON.parse(fs.readFileSync(path.join(work, "wide.json"), "utf8")).patches;
      expect(patches.length > 32767, "the sheet has " + patches.length + " patches");
      const cells = await page.evaluate((n) => {
        const all = [];
        for (let i = 0; i < n; ++i) all.push(window.tessviewReport.cells(i));
        return all;
      }, patches.length);
      const level = (v) => (typeof v === "string" ? v : Math.fround(v));
      const text = (t) => (/^-?(nan|inf)$/.test(t) ? t.replace(/^-nan$/, "nan") : Math.fround(Number(t)));
      let wrong = 0, distinct = new Set();
      patches.forEach((p, i) => {
        const w = [...p.written.inner, ...p.written.outer];
        const c = cells[i];
        const [inner, outer] = c[1].split("; ");
        const shown = [...inner.split(" "), ...outer.split(" ")];
        w.forEach((v) => distinct.add(v));
        const ok = Number(c[0]) === p.patch &&
          shown.length === 6 && shown.every((t, k) => text(t) === level(w[k])) &&
          c[2] === p.segments.inner.join(" ") + "; " + p.segments.outer.join(" ") &&
          c[3] === (p.discardedBy === null ? "" : "outer[" + p.discardedBy + "]") &&
          c[4] === (p.atMaximum ? "yes" : "") && c[5] === (p.rounded ? "yes" : "");
        if (!ok && wrong++ < 3) console.error("patch row " + i + " shows " + JSON.stringify(c) + " for " + JSON.stringify(p));
      });
      expect(wrong === 0, wrong + " patch rows differ from the JSON report");
      expect(distinct.size > 127, "the sheet's levels take " + distinct.size + " values");
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
    // A sweep: one frame a picture.
    const sweep = spawnSync(tessview, ["--sweep", "outer=2,5,9", "--scene", "grid", "--lod", "centre",
                                       "--render-dir", path.join(work, "sweep"), "--check",
                                       "--report", path.join(work, "sweep.html")], { encoding: "utf8" });
    expect(sweep.status === 0 || sweep.status === 3, "the sweep runs: " + sweep.stderr);
    {
      const { page, errors } = await open(browser, "sweep");
      expect(await page.$$eval(".cell", (l) => l.length) === 3, "the sweep page frames 3 pictures");
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
    // Hostile text: stage paths that are markup show as text. A stage file
    // "<b>x<i>.tese" beside the others, and a composite file whose path
    // reads ".../<script>alert(1)</script>" (a folder "<script>alert(1)<"
    // holding "script>").
    const stages = path.join(work, "stages");
    execFileSync(tessview, ["--export-stages", stages, "--scene", "grid"]);
    const composite = path.join(work, "<script>alert(1)<", "script>");
    fs.mkdirSync(path.dirname(composite));
    fs.writeFileSync(composite, [["vert", "vertex"], ["tesc", "tesscontrol"], ["tese", "tesseval"],
                                 ["frag", "fragment"]]
      .map(([ext, section]) => "--" + section + "\n" + fs.readFileSync(path.join(stages, "grid." + ext), "utf8"))
      .join(""));
    fs.renameSync(path.join(stages, "grid.tese"), path.join(stages, "<b>x<i>.tese"));
    const hostileCases = [
      { name: "hostile-stage", args: ["--shaders", stages], shown: "<b>x<i>.tese" },
      { name: "hostile-composite", args: ["--composite", composite], shown: "<script>alert(1)</script>" },
    ];
    for (const c of hostileCases) {
      const run = check(c.name, ["--scene", "grid", ...c.args]);
      expect(run.status === 0, c.name + ": the hostile stages check: " + run.stderr);
      const { page, errors, dialogs } = await open(browser, c.name);
      const text = await page.textContent("#summary");
      expect(text.includes(c.shown), c.name + ": the stage path shows as text: " + text);
      expect(await page.$$eval("#summary b, #summary i, #summary script", (l) => l.length) === 0,
             c.name + ": no markup made from it");
      expect(dialogs() === 0, c.name + ": no script from it ran");
      expect(errors.length === 0, c.name + ": no script error: " + errors.join("; "));
      await page.close();
    }
    // Keyboard and width, on the cracked page at 1024x768: Tab reaches the
    // filters, the findings and the patch table; Enter on a patch row
    // selects it; nothing scrolls sideways.
    {
      const { page, errors } = await open(browser, "cracked");
      await page.setViewportSize({ width: 1024, height: 768 });
      expect(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
             "no horizontal scroll at 1024x768");
      const reached = new Set();
      for (let i = 0; i < 200 && reached.size < 3; ++i) {
        await page.keyboard.press("Tab");
        const where = await page.evaluate(() => {
          const e = document.activeElement;
          return e.closest("#filters") ? "filters" : e.classList.contains("finding") ? "finding"
               : e.classList.contains("prow") ? "patch" : "";
        });
        if (where) reached.add(where);
        if (where === "patch" && !reached.has("entered")) {
          await page.keyboard.press("Enter");
          const marked = await page.evaluate(() => window.tessviewReport.markedPatches());
          expect(marked.length === 1, "Enter on a patch row marks that patch: " + marked);
        }
      }
      expect(reached.has("filters") && reached.has("finding") && reached.has("patch"),
             "Tab reaches the filters, findings and patch table: " + [...reached]);
      expect(errors.length === 0, "no script error: " + errors.join("; "));
      await page.close();
    }
  } finally {
    await browser.close();
  }
  if (failures) process.exit(1);
  console.log("report pages: all checks passed");
})().catch((e) => { console.error(e); process.exit(1); });
