// The page of a tessview --check: everything it shows comes from the JSON
// in #report-data and the patches' columns after it, and every text taken
// from them goes in as text (textContent), never as markup. The header and
// the findings list are shown first; the pictures and the patch table come
// after that paint, and the columns are decoded when first needed.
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

  // A picture's column "name": the element "p<picture>-<name>" holds
  // little-endian integers of one width (its data-type) in base64. A
  // column of texts holds indices into "p<picture>-<name>-texts".
  const ARRAYS = { i8: Int8Array, i16: Int16Array, i32: Int32Array };
  const LITTLE = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;
  const decoded = new Map();
  function decodeColumn(type, text) {
    const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(text)
                                        : Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
    const Type = ARRAYS[type];
    const n = bytes.length / Type.BYTES_PER_ELEMENT;
    if (LITTLE) return new Type(bytes.buffer, bytes.byteOffset, n);
    const view = new DataView(bytes.buffer, bytes.byteOffset), out = new Type(n);
    for (let i = 0; i < n; ++i)
      out[i] = type === "i8" ? view.getInt8(i) : type === "i16" ? view.getInt16(2 * i, true) : view.getInt32(4 * i, true);
    return out;
  }
  function column(name, picture = state.picture) {
    const id = "p" + picture + "-" + name;
    if (!decoded.has(id)) {
      const e = document.getElementById(id);
      decoded.set(id, !e ? new Int8Array(0) : e.type === "application/json" ? JSON.parse(e.textContent)
                                                                           : decodeColumn(e.dataset.type, e.textContent));
    }
    return decoded.get(id);
  }
  const textOf = (name, i) => column(name + "-texts")[column(name)[i]];
  // Where each outline starts in the column "outlines" (n + 1 entries).
  function outlineStarts(picture = state.picture) {
    const id = "p" + picture + "-outlineStarts";
    if (!decoded.has(id)) {
      const sizes = column("outlineSizes", picture);
      const starts = new Int32Array(sizes.length + 1);
      for (let i = 0; i < sizes.length; ++i) starts[i + 1] = starts[i] + sizes[i];
      decoded.set(id, starts);
    }
    return decoded.get(id);
  }
  // A patch's outline as [x0, y0, x1, y1, ...] in pixels (none past the outlines).
  function outline(patch) {
    const starts = outlineStarts(), points = column("outlines");
    const o = [];
    if (patch >= 0 && patch + 1 < starts.length)
      for (let k = starts[patch]; k < starts[patch + 1]; ++k) o.push(points[k] / 10);
    return o;
  }
  const written = (i) => { const w = []; for (let k = 0; k < 6; ++k) w.push(textOf("written", 6 * i + k)); return w; };
  const segments = (i) => Array.from(column("segments").subarray(6 * i, 6 * i + 6));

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
  // crossed over its corners. Up to RUN patches of one colour in a row are
  // one path, each outline turned one way so that the nonzero rule fills
  // them all (a path of many more takes the canvas far longer to fill, one
  // path a patch about three times longer). The paths are painted in patch
  // order, a slice a task, so the page answers while a large picture is
  // painted. done() when all are.
  function levelsCanvas(done) {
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
    const picture = state.picture;
    const starts = outlineStarts(), points = column("outlines");
    const largest = column("largest"), stripedBy = column("striped");
    const n = starts.length - 1;
    const x = (k) => points[k] / 10, y = (k) => points[k + 1] / 10;
    // The path so far: its patches' colour and whether striped, or crossed.
    const RUN = 64;
    let run = null;
    const finish = () => {
      if (!run) return;
      if (run.cross) {
        g.strokeStyle = lv.discarded;
        g.lineWidth = 2;
        g.stroke();
      } else {
        g.fillStyle = lv.scale[run.largest - 1];
        g.fill();
        if (run.striped) { g.fillStyle = striped; g.fill(); }
      }
      run = null;
    };
    const add = (i) => {
      const a = starts[i], b = starts[i + 1];
      if (b - a < 4) return;
      const cross = largest[i] === 0;
      if (!run || ++run.count > RUN || run.cross !== cross ||
          (!cross && (run.largest !== largest[i] || run.striped !== !!stripedBy[i]))) {
        finish();
        run = { count: 1, cross, largest: largest[i], striped: !!stripedBy[i] };
        g.beginPath();
      }
      if (cross) {
        for (let j = a; j < b; j += 2)
          for (let k = j + 2; k < b; k += 2) { g.moveTo(x(j), y(j)); g.lineTo(x(k), y(k)); }
        return;
      }
      let area = 0;
      for (let j = a; j < b; j += 2) {
        const k = j + 2 < b ? j + 2 : a;
        area += x(j) * y(k) - x(k) * y(j);
      }
      if (area >= 0) {
        g.moveTo(x(a), y(a));
        for (let j = a + 2; j < b; j += 2) g.lineTo(x(j), y(j));
      } else {
        g.moveTo(x(b - 2), y(b - 2));
        for (let j = b - 4; j >= a; j -= 2) g.lineTo(x(j), y(j));
      }
      g.closePath();
    };
    const SLICE = 100000;
    const paint = (from) => {
      if (state.picture !== picture || !canvas.isConnected) return;
      const to = Math.min(n, from + SLICE);
      for (let i = from; i < to; ++i) add(i);
      finish();
      if (to < n) setTimeout(() => paint(to));
      else done();
    };
    setTimeout(() => paint(0));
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

  // The pictures; done() when they are painted.
  function picturesView(done) {
    const box = document.getElementById("pictures");
    box.replaceChildren();
    const p = current();
    if (p.marked) box.append(figure(image(p.marked, "the picture"), "the picture, findings marked"));
    if (!p.levels) return done();
    const f = figure(levelsCanvas(done), "the patches' outlines coloured by their largest level");
    f.append(legend());
    box.append(f);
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
        const o = outline(patch);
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

  function patchText(patch) {
    const w = written(patch), s = segments(patch), by = column("discardedBy")[patch];
    return "patch " + patch + "\n  written: inner " + w.slice(0, 2).join(", ") + "; outer " +
           w.slice(2).join(", ") + "\n  used (segments): inner " + s.slice(0, 2).join(", ") +
           "; outer " + s.slice(2).join(", ") + (by >= 0 ? "\n  discarded by outer[" + by + "]" : "");
  }

  function showSelected() {
    const box = document.getElementById("selected");
    const p = current();
    let text = "Nothing selected.";
    if (state.finding >= 0) {
      const f = p.findings[state.finding];
      text = f.line;
      for (const patch of f.patches) if (patch < p.patches) text += "\n" + patchText(patch);
    } else if (state.patch >= 0) {
      text = patchText(state.patch);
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
    ["patch", "patch", (i) => column("patch")[i]],
    ["written", "written (inner; outer)", (i) => {
      const w = written(i);
      return w.slice(0, 2).join(" ") + "; " + w.slice(2).join(" ");
    }, (i) => { const v = parseFloat(textOf("written", 6 * i + 2)); return isNaN(v) ? -1 : v; }],
    ["segments", "segments", (i) => {
      const s = segments(i);
      return s.slice(0, 2).join(" ") + "; " + s.slice(2).join(" ");
    }, (i) => column("segments")[6 * i + 2]],
    ["discarded", "discarded", (i) => (column("discardedBy")[i] >= 0 ? "outer[" + column("discardedBy")[i] + "]" : ""),
     (i) => column("discardedBy")[i]],
    ["atMaximum", "at maximum", (i) => (column("atMaximum")[i] ? "yes" : "")],
    ["rounded", "rounded", (i) => (column("rounded")[i] ? "yes" : "")],
  ];
  // The subdiv scene's patches: OpenSubdiv's type and depth, and the
  // transition edges by their outer levels (edge bits v = 0, u = 1, v = 1,
  // u = 0 are outer[1], outer[2], outer[3], outer[0]).
  const EDGE_OUTER = [1, 2, 3, 0];
  const SUBDIV_COLUMNS = [
    ["subdivType", "type", (i) => textOf("subdivType", i)],
    ["subdivDepth", "depth", (i) => column("subdivDepth")[i]],
    ["transitionEdges", "transition edges", (i) => EDGE_OUTER.filter((o, bit) => column("transitionEdges")[i] & (1 << bit))
      .map((o) => "outer[" + o + "]").join(" "), (i) => column("transitionEdges")[i]],
  ];
  const columns = () => (current().subdiv ? COLUMNS.concat(SUBDIV_COLUMNS) : COLUMNS);

  function patchOrder() {
    const p = current();
    const n = p.patches;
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
      const keys = new Map(rows.map((i) => [i, key(i)]));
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
      for (const c of columns()) row.append(el("span", c[2](i)));
      selectable(row, () => selectPatch(i));
      box.append(row);
    }
  }

  // The table's head, the current picture's columns.
  function tableHead() {
    const head = document.getElementById("patch-head");
    head.replaceChildren();
    document.getElementById("patch-section").classList.toggle("subdiv", !!current().subdiv);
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

  // A picture's page: its header and findings list at once, the rest
  // after they are painted (the page then marks itself ready).
  function showPicture(i) {
    state.picture = i;
    state.finding = -1;
    state.patch = -1;
    state.kinds = new Set(KINDS);
    state.order = [];
    if (!columns().some((c) => c[0] === state.sortKey)) state.sortKey = "patch";
    for (const c of document.querySelectorAll(".cell"))
      c.classList.toggle("current", Number(c.dataset.picture) === i);
    document.body.dataset.ready = "false";
    summary();
    filters();
    findingsList();
    applyFilters();
    document.getElementById("pictures").replaceChildren();
    document.getElementById("patch-head").replaceChildren();
    document.getElementById("patch-rows").replaceChildren();
    document.body.dataset.list = "shown";
    requestAnimationFrame(() => setTimeout(() => {
      if (state.picture !== i) return;
      tableHead();
      patchOrder();
      showSelected();
      picturesView(() => { if (state.picture === i) document.body.dataset.ready = "true"; });
    }));
  }

  // For whoever drives the page (its tests): what it shows.
  window.tessviewReport = {
    state,
    current,
    showPicture,
    selectFinding,
    selectPatch,
    outline,
    cells: (i) => columns().map((c) => String(c[2](i))),
    markedPatches: () => [...new Set([...document.querySelectorAll("svg.marks polygon")].map((e) => Number(e.dataset.patch)))],
    rings: () => document.querySelectorAll("svg.marks circle").length,
  };
  sheet();
  patchTable();
  showPicture(0);
})();
