// The page of a tessview --check: everything it shows comes from the JSON
// in #report-data, and every text taken from it goes in as text
// (textContent), never as markup.
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("report-data").textContent);
  const pictures = data.pictures;
  const KINDS = ["nothing drawn", "count", "driver", "coordinates", "crack", "cull", "api"];
  const SVG = "http://www.w3.org/2000/svg";
  const ROW = 22;
  const state = { picture: 0, finding: -1, patch: -1, kinds: new Set(KINDS), outers: null,
                  onlyFound: false, sortKey: "patch", sortUp: true, order: [] };

  function el(tag, text, cls) {
    const e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (cls) e.className = cls;
    return e;
  }
  function selectable(e, action) {
    e.tabIndex = 0;
    e.setAttribute("role", "option");
    e.addEventListener("click", action);
    e.addEventListener("keydown", (ev) => {
      if (ev.key === "Enter" || ev.key === " ") { ev.preventDefault(); action(); }
    });
  }
  const current = () => pictures[state.picture];
  const levelOf = (v) => v;

  function summary() {
    const box = document.getElementById("summary");
    box.replaceChildren();
    const p = current();
    const add = (title, rows) => {
      const dl = el("dl");
      dl.append(el("dt", title));
      for (const [k, v] of rows) dl.append(el("dd", k + ": " + v));
      box.append(dl);
    };
    add("picture", [["name", p.name], ["size", p.width + " x " + p.height],
                    ["stages", p.stages.length ? p.stages.join(", ") : "built in"]]);
    add("driver", [["API", p.driver.api], ["vendor", p.driver.vendor], ["renderer", p.driver.renderer],
                   ["version", p.driver.version], ["GLSL", p.driver.glsl]]);
    add("limits", Object.entries(p.limits));
    add("program", Object.entries(p.program));
    add("scene", Object.entries(p.scene));
    add("counts", Object.entries(p.counts));
    const lines = [p.cracksLine, p.levelsLine, p.checkLine].filter((l) => l);
    add("summary", lines.map((l, i) => [String(i + 1), l]));
    if (p.error) box.append(el("p", "the check cannot run: " + p.error, "error"));
  }

  function sheet() {
    if (pictures.length < 2) return;
    const section = document.getElementById("sheet");
    section.hidden = false;
    const cells = document.getElementById("cells");
    pictures.forEach((p, i) => {
      const cell = el("button", null, "cell" + (p.findings.length || p.error ? " found" : ""));
      cell.dataset.picture = String(i);
      if (p.marked) { const img = el("img"); img.src = p.marked; img.alt = p.name; cell.append(img); }
      cell.append(el("div", p.name + ": " + (p.error ? "cannot run" : p.checkLine)));
      cell.addEventListener("click", () => showPicture(i));
      cells.append(cell);
    });
  }

  // A figure of the picture's size: its picture (an image or a canvas,
  // either of that size) under the marks.
  function figure(picture, caption) {
    const p = current();
    const f = el("figure");
    const frame = el("div", null, "frame");
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("width", p.width);
    svg.setAttribute("height", p.height);
    svg.setAttribute("viewBox", "0 0 " + p.width + " " + p.height);
    svg.classList.add("marks");
    frame.append(picture, svg);
    f.append(frame, el("figcaption", caption));
    return f;
  }

  function image(src, alt) {
    const img = el("img");
    img.src = src;
    img.alt = alt;
    img.width = current().width;
    img.height = current().height;
    return img;
  }

  // The picture coloured by levels, painted from the patches' outlines in
  // the scale's colours: a patch at the maximum striped, a discarded one
  // crossed over its corners.
  function levelsCanvas() {
    const p = current();
    const lv = p.levels;
    const canvas = el("canvas");
    canvas.id = "levels-canvas";
    canvas.width = p.width;
    canvas.height = p.height;
    const g = canvas.getContext("2d");
    const stripes = document.createElement("canvas");
    stripes.width = stripes.height = 8;
    const s = stripes.getContext("2d");
    s.strokeStyle = lv.stripe;
    s.lineWidth = 2;
    s.beginPath();
    s.moveTo(0, 8); s.lineTo(8, 0);
    s.stroke();
    const striped = g.createPattern(stripes, "repeat");
    g.lineJoin = "round";
    const path = (o) => {
      g.beginPath();
      g.moveTo(o[0], o[1]);
      for (let i = 2; i + 1 < o.length; i += 2) g.lineTo(o[i], o[i + 1]);
      g.closePath();
    };
    for (let i = 0; i < p.outlines.length; ++i) {
      const o = p.outlines[i];
      if (o.length < 4) continue;
      if (lv.largest[i] === 0) {
        g.strokeStyle = lv.discarded;
        g.lineWidth = 2;
        g.beginPath();
        const n = o.length / 2;
        for (let a = 0; a < n; ++a)
          for (let b = a + 1; b < n; ++b) { g.moveTo(o[2 * a], o[2 * a + 1]); g.lineTo(o[2 * b], o[2 * b + 1]); }
        g.stroke();
        continue;
      }
      path(o);
      g.fillStyle = lv.scale[lv.largest[i] - 1];
      g.fill();
      if (lv.striped[i]) { g.fillStyle = striped; g.fill(); }
    }
    return canvas;
  }

  function legend() {
    const box = el("ul", null, "legend");
    for (const e of current().levels.legend) {
      const li = el("li");
      const swatch = el("span", null, "swatch " + e.kind);
      swatch.style.background = e.colour;
      li.append(swatch, document.createTextNode(e.text));
      box.append(li);
    }
    return box;
  }

  function picturesView() {
    const box = document.getElementById("pictures");
    box.replaceChildren();
    const p = current();
    if (p.marked) box.append(figure(image(p.marked, "the picture"), "the picture, findings marked"));
    if (p.levels) {
      const f = figure(levelsCanvas(), "the patches' outlines coloured by their largest level");
      f.append(legend());
      box.append(f);
    }
  }

  // The marks of the selection on every picture: patches outlined, the
  // crack's place ringed.
  function marks() {
    const p = current();
    let patches = [], place = null;
    if (state.finding >= 0) {
      const f = p.findings[state.finding];
      patches = f.patches;
      place = f.pixel;
    } else if (state.patch >= 0) {
      patches = [state.patch];
    }
    for (const svg of document.querySelectorAll("svg.marks")) {
      svg.replaceChildren();
      for (const patch of patches) {
        const o = p.outlines[patch] || [];
        if (o.length < 4) continue;
        const poly = document.createElementNS(SVG, "polygon");
        const pts = [];
        for (let i = 0; i + 1 < o.length; i += 2) pts.push(o[i] + "," + o[i + 1]);
        poly.setAttribute("points", pts.join(" "));
        poly.classList.add("mark-patch");
        poly.dataset.patch = String(patch);
        svg.append(poly);
      }
      if (place) {
        const c = document.createElementNS(SVG, "circle");
        c.setAttribute("cx", place[0]);
        c.setAttribute("cy", place[1]);
        c.setAttribute("r", 10);
        c.classList.add("mark-place");
        svg.append(c);
      }
    }
  }

  function patchText(p, patch) {
    const t = p.traces;
    const w = t.written.slice(6 * patch, 6 * patch + 6).map(levelOf);
    const s = t.segments.slice(6 * patch, 6 * patch + 6);
    return "patch " + patch + "\n  written: inner " + w.slice(0, 2).join(", ") + "; outer " +
           w.slice(2).join(", ") + "\n  used (segments): inner " + s.slice(0, 2).join(", ") +
           "; outer " + s.slice(2).join(", ") +
           (t.discardedBy[patch] >= 0 ? "\n  discarded by outer[" + t.discardedBy[patch] + "]" : "");
  }

  function showSelected() {
    const box = document.getElementById("selected");
    const p = current();
    let text = "Nothing selected.";
    if (state.finding >= 0) {
      const f = p.findings[state.finding];
      text = f.line;
      for (const patch of f.patches) if (patch < p.traces.patch.length) text += "\n" + patchText(p, patch);
    } else if (state.patch >= 0) {
      text = patchText(p, state.patch);
    }
    box.textContent = text;
    for (const li of document.querySelectorAll(".finding"))
      li.setAttribute("aria-selected", String(Number(li.dataset.index) === state.finding));
    marks();
    renderRows();
  }

  function selectFinding(i) {
    state.finding = state.finding === i ? -1 : i;
    state.patch = -1;
    showSelected();
  }
  function selectPatch(i) {
    state.patch = state.patch === i ? -1 : i;
    state.finding = -1;
    showSelected();
  }

  function filters() {
    const box = document.getElementById("filters");
    box.replaceChildren();
    const p = current();
    const group = (title, values, chosen, set) => {
      const fs = el("fieldset");
      fs.append(el("legend", title));
      for (const v of values) {
        const label = el("label");
        const box2 = el("input");
        box2.type = "checkbox";
        box2.checked = chosen(v);
        box2.dataset.filter = v;
        box2.addEventListener("change", () => { set(v, box2.checked); applyFilters(); });
        label.append(box2, document.createTextNode(" " + v));
        fs.append(label);
      }
      box.append(fs);
    };
    const kinds = KINDS.filter((k) => p.findings.some((f) => f.kind === k));
    group("kind", kinds, (k) => state.kinds.has(k),
          (k, on) => (on ? state.kinds.add(k) : state.kinds.delete(k)));
    const outers = [...new Set(p.findings.map((f) => f.outers).filter((o) => o))].sort();
    state.outers = new Set(outers);
    if (outers.length)
      group("outer indices", outers, (o) => state.outers.has(o),
            (o, on) => (on ? state.outers.add(o) : state.outers.delete(o)));
  }

  function shown(f) {
    return state.kinds.has(f.kind) && (!f.outers || state.outers.has(f.outers));
  }

  function applyFilters() {
    const p = current();
    let count = 0;
    for (const li of document.querySelectorAll(".finding")) {
      const visible = shown(p.findings[Number(li.dataset.index)]);
      li.hidden = !visible;
      count += visible ? 1 : 0;
    }
    for (const h of document.querySelectorAll("#findings section")) {
      h.hidden = !h.querySelector(".finding:not([hidden])");
    }
    document.getElementById("shown-count").textContent = "(" + count + " of " + p.findings.length + ")";
  }

  function findingsList() {
    const box = document.getElementById("findings");
    box.replaceChildren();
    const p = current();
    for (const kind of KINDS) {
      const items = [];
      p.findings.forEach((f, i) => { if (f.kind === kind) items.push(i); });
      if (!items.length) continue;
      const section = el("section");
      section.dataset.kind = kind;
      section.append(el("h3", kind + " (" + items.length + ")"));
      const ul = el("ul");
      ul.setAttribute("role", "listbox");
      for (const i of items) {
        const li = el("li", p.findings[i].line, "finding");
        li.dataset.index = String(i);
        li.dataset.kind = kind;
        selectable(li, () => selectFinding(i));
        ul.append(li);
      }
      section.append(ul);
      box.append(section);
    }
    if (!p.findings.length) box.append(el("p", p.error ? "The check could not run." : "No findings."));
  }

  // The patch table: its rows made on demand, only those in view.
  const COLUMNS = [
    ["patch", "patch", (p, i) => p.traces.patch[i]],
    ["written", "written (inner; outer)", (p, i) => {
      const w = p.traces.written.slice(6 * i, 6 * i + 6).map(levelOf);
      return w.slice(0, 2).join(" ") + "; " + w.slice(2).join(" ");
    }, (p, i) => { const v = parseFloat(p.traces.written[6 * i + 2]); return isNaN(v) ? -1 : v; }],
    ["segments", "segments", (p, i) => {
      const s = p.traces.segments.slice(6 * i, 6 * i + 6);
      return s.slice(0, 2).join(" ") + "; " + s.slice(2).join(" ");
    }, (p, i) => p.traces.segments[6 * i + 2]],
    ["discarded", "discarded", (p, i) => (p.traces.discardedBy[i] >= 0 ? "outer[" + p.traces.discardedBy[i] + "]" : ""),
     (p, i) => p.traces.discardedBy[i]],
    ["atMaximum", "at maximum", (p, i) => (p.traces.atMaximum[i] ? "yes" : "")],
    ["rounded", "rounded", (p, i) => (p.traces.rounded[i] ? "yes" : "")],
  ];
  // The subdiv scene's patches: OpenSubdiv's type and depth, and the
  // transition edges by their outer levels (edge bits v = 0, u = 1, v = 1,
  // u = 0 are outer[1], outer[2], outer[3], outer[0]).
  const EDGE_OUTER = [1, 2, 3, 0];
  const SUBDIV_COLUMNS = [
    ["subdivType", "type", (p, i) => p.traces.subdivType[i]],
    ["subdivDepth", "depth", (p, i) => p.traces.subdivDepth[i]],
    ["transitionEdges", "transition edges", (p, i) => EDGE_OUTER.filter((o, bit) => p.traces.transitionEdges[i] & (1 << bit))
      .map((o) => "outer[" + o + "]").join(" "), (p, i) => p.traces.transitionEdges[i]],
  ];
  const columns = () => (current().traces.subdivType ? COLUMNS.concat(SUBDIV_COLUMNS) : COLUMNS);

  function patchOrder() {
    const p = current();
    const n = p.traces.patch.length;
    let rows = [];
    if (state.onlyFound) {
      const named = new Set();
      for (const f of p.findings) for (const patch of f.patches) if (patch < n) named.add(patch);
      rows = [...named];
    } else {
      rows = new Array(n);
      for (let i = 0; i < n; ++i) rows[i] = i;
    }
    const column = columns().find((c) => c[0] === state.sortKey) || COLUMNS[0];
    const key = column[3] || column[2];
    if (state.sortKey !== "patch" || !state.sortUp || state.onlyFound) {
      const keys = new Map(rows.map((i) => [i, key(p, i)]));
      rows.sort((a, b) => {
        const x = keys.get(a), y = keys.get(b);
        const c = x < y ? -1 : x > y ? 1 : a - b;
        return state.sortUp ? c : -c;
      });
    }
    state.order = rows;
    document.getElementById("patch-space").style.height = rows.length * ROW + "px";
    renderRows();
  }

  function renderRows() {
    const p = current();
    const scroll = document.getElementById("patch-scroll");
    const box = document.getElementById("patch-rows");
    const first = Math.floor(scroll.scrollTop / ROW);
    const count = Math.ceil(scroll.clientHeight / ROW) + 2;
    box.style.top = first * ROW + "px";
    box.replaceChildren();
    for (let r = first; r < Math.min(state.order.length, first + count); ++r) {
      const i = state.order[r];
      const row = el("div", null, "prow");
      row.dataset.patch = String(i);
      row.setAttribute("aria-selected", String(i === state.patch));
      for (const c of columns()) row.append(el("span", c[2](p, i)));
      selectable(row, () => selectPatch(i));
      box.append(row);
    }
  }

  // The table's head, the current picture's columns.
  function tableHead() {
    const head = document.getElementById("patch-head");
    head.replaceChildren();
    document.getElementById("patch-section").classList.toggle("subdiv", !!current().traces.subdivType);
    for (const c of columns()) {
      const b = el("button", c[1]);
      b.dataset.sort = c[0];
      b.addEventListener("click", () => {
        state.sortUp = state.sortKey === c[0] ? !state.sortUp : true;
        state.sortKey = c[0];
        patchOrder();
      });
      head.append(b);
    }
  }

  function patchTable() {
    document.getElementById("patch-scroll").addEventListener("scroll", renderRows);
    const only = document.getElementById("only-found");
    only.addEventListener("change", () => { state.onlyFound = only.checked; patchOrder(); });
  }

  function showPicture(i) {
    state.picture = i;
    state.finding = -1;
    state.patch = -1;
    state.kinds = new Set(KINDS);
    if (!columns().some((c) => c[0] === state.sortKey)) state.sortKey = "patch";
    for (const c of document.querySelectorAll(".cell"))
      c.classList.toggle("current", Number(c.dataset.picture) === i);
    summary();
    picturesView();
    filters();
    findingsList();
    applyFilters();
    tableHead();
    patchOrder();
    showSelected();
  }

  // For whoever drives the page (its tests): what it shows.
  window.tessviewReport = {
    state,
    current,
    showPicture,
    selectFinding,
    selectPatch,
    markedPatches: () => [...new Set([...document.querySelectorAll("svg.marks polygon")].map((e) => Number(e.dataset.patch)))],
    rings: () => document.querySelectorAll("svg.marks circle").length,
  };
  sheet();
  patchTable();
  showPicture(0);
  document.body.dataset.ready = "true";
})();
