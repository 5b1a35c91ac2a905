// The compass page: draws what the server's JSON API reports (the legend of
// the chosen quadrant, the bubble, a group's objects page by page) and sends
// the user's choices back. It keeps no state of the plug-in's own: after
// every action it shows the legend and the bubble the server gives. The view
// (quadrant, the entry the bubble is grouped by, the group paged through and
// its page, language and limit) is in the address; loading an address plays
// its activation through the plug-in again.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const PAGE_SIZE = 50;
// A call that takes longer than this shows the busy state.
const BUSY_AFTER_MS = 150;

// The four quadrants around the bubble: North on top, the third on the
// right, South below, West on the left. Each arrow key goes to the quadrant
// on its side. `name` is drawn on the quadrant, `label` names it to a
// screen reader (both are keys of the page's texts).
const QUADRANTS = [
  { mode: 1, name: "Quadrant.North", label: "Quadrant.North", key: "ArrowUp", angle: -90 },
  { mode: 3, name: "Web.Third", label: "Web.ThirdQuadrant", key: "ArrowRight", angle: 0 },
  { mode: 2, name: "Quadrant.South", label: "Quadrant.South", key: "ArrowDown", angle: 90 },
  { mode: 4, name: "Quadrant.West", label: "Quadrant.West", key: "ArrowLeft", angle: 180 },
];

// The page's own wording in the session's language, as GET /api/texts gives
// it: key -> text with {1}, {2}, ... to fill in.
let texts = {};
let numbers = new Intl.NumberFormat("en");

// The text of `key` with each {n} replaced once by the n-th parameter: a
// parameter that itself looks like {2} stays as it is; a number is written
// as the session's language writes it. A key the server did not send shows
// as "<key>", as the demo shows a missing text.
function t(key, ...parameters) {
  const text = texts[key];
  if (text === undefined) return `<${key}>`;
  return text.replace(/\{(\d+)\}/g, (whole, n) => {
    if (n < 1 || n > parameters.length) return whole;
    const value = parameters[n - 1];
    return typeof value === "number" ? numbers.format(value) : String(value);
  });
}

const view = {
  mode: 1,
  settings: null,
  legend: null,
  bubble: null,
  // { group, page, pages, pageSize, count, title, overflow }: the group paged
  // through, shown inside that group (the overflow group's pages inside the
  // ungrouped results).
  pager: null,
  collapsed: new Set(), // indices of the groups shown collapsed
};

// ------------------------------------------------------------- requests

// Thrown when the server cannot be reached at all.
class ServerLost extends Error {}

// Requests go one after the other, in the order the user made them. A task
// that takes longer than BUSY_AFTER_MS shows the busy state until it ends.
let queue = Promise.resolve();
function enqueue(task) {
  document.body.dataset.state = "busy";
  queue = queue
    .then(() => {
      const timer = setTimeout(() => setBusy(true), BUSY_AFTER_MS);
      return Promise.resolve()
        .then(task)
        .then(() => hideProblem())
        .catch((error) => showProblem(error))
        .finally(() => {
          clearTimeout(timer);
          setBusy(false);
        });
    })
    .finally(() => {
      document.body.dataset.updates = String(Number(document.body.dataset.updates) + 1);
      document.body.dataset.state = "ready";
    });
  return queue;
}

// While a call runs: the compass and the legend take no choice, and the
// page says it is working.
function setBusy(busy) {
  document.body.classList.toggle("busy", busy);
  const main = document.getElementById("main");
  if (busy) main.setAttribute("aria-busy", "true");
  else main.removeAttribute("aria-busy");
  document.getElementById("busy-text").textContent = busy ? t("Web.Busy") : "";
  document.getElementById("compass").setAttribute("aria-disabled", String(busy));
  for (const button of document.querySelectorAll("#legend-entries button")) {
    button.setAttribute("aria-disabled", String(busy));
  }
}

function isBusy() {
  return document.body.classList.contains("busy");
}

async function api(method, path, params = {}) {
  const query = new URLSearchParams(params).toString();
  let response;
  try {
    response = await fetch("/api" + path + (query ? "?" + query : ""), { method });
  } catch (e) {
    throw new ServerLost(e.message);
  }
  let body;
  try {
    body = await response.json();
  } catch (e) {
    throw new Error(t("Web.NotJson", method, path, response.status));
  }
  if (!response.ok) throw new Error(body.error || t("Web.Status", method, path, response.status));
  return body;
}

function element(tag, attributes = {}, text) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text !== undefined) node.textContent = text;
  return node;
}

function showProblem(error) {
  const lost = error instanceof ServerLost;
  document.getElementById("problem-text").textContent = !lost ? error.message :
    texts["Web.ServerLost"] !== undefined ? t("Web.ServerLost") :
    "The demo server does not answer; it may have stopped.";
  document.getElementById("retry").hidden = !lost;
  document.getElementById("problem").hidden = false;
}

function hideProblem() {
  document.getElementById("problem").hidden = true;
}

// After a lost server: the view of the address again, from the start.
function retry() {
  enqueue(async () => {
    await loadTexts();
    await restore(readAddress());
  });
}

// ---------------------------------------------------------------- compass

function wedgePath(angle) {
  const c = 160, outer = 150, inner = 64;
  const point = (radius, degrees) => {
    const r = (degrees * Math.PI) / 180;
    return `${(c + radius * Math.cos(r)).toFixed(2)} ${(c + radius * Math.sin(r)).toFixed(2)}`;
  };
  const a = angle - 44, b = angle + 44;
  return `M ${point(inner, a)} L ${point(outer, a)} A ${outer} ${outer} 0 0 1 ${point(outer, b)} ` +
         `L ${point(inner, b)} A ${inner} ${inner} 0 0 0 ${point(inner, a)} Z`;
}

function drawCompass() {
  const group = document.getElementById("quadrants");
  for (const q of QUADRANTS) {
    const g = document.createElementNS(SVG, "g");
    g.setAttribute("class", "quadrant");
    g.setAttribute("role", "radio");
    g.setAttribute("data-mode", q.mode);

    const path = document.createElementNS(SVG, "path");
    path.setAttribute("d", wedgePath(q.angle));
    const label = document.createElementNS(SVG, "text");
    const r = (q.angle * Math.PI) / 180;
    label.setAttribute("x", (160 + 107 * Math.cos(r)).toFixed(2));
    label.setAttribute("y", (165 + 107 * Math.sin(r)).toFixed(2));
    label.setAttribute("aria-hidden", "true");
    g.append(path, label);
    g.addEventListener("click", () => chooseMode(q.mode));
    g.addEventListener("keydown", compassKey);
    group.append(g);
  }
}

// The wording of the page itself and of the quadrants, after the texts
// arrive (at the start and in a new language).
function showTexts() {
  for (const node of document.querySelectorAll("[data-text]")) node.textContent = t(node.dataset.text);
  for (const node of document.querySelectorAll("[data-label]")) {
    node.setAttribute("aria-label", t(node.dataset.label));
  }
  for (const q of QUADRANTS) {
    const g = document.querySelector(`#quadrants [data-mode="${q.mode}"]`);
    g.setAttribute("aria-label", t(q.label));
    g.querySelector("text").textContent = t(q.name);
  }
}

async function loadTexts() {
  const answer = await api("GET", "/texts");
  texts = answer.texts;
  numbers = new Intl.NumberFormat(answer.language || "en");
  showTexts();
}

function compassKey(event) {
  const target = QUADRANTS.find((q) => q.key === event.key);
  if (target) {
    event.preventDefault();
    chooseMode(target.mode, true);
  } else if (event.key === "Enter" || event.key === " ") {
    event.preventDefault();
    document.querySelector("#legend-entries button")?.focus();
  }
}

function showCompass() {
  for (const g of document.querySelectorAll("#quadrants .quadrant")) {
    const chosen = Number(g.dataset.mode) === view.mode;
    g.setAttribute("aria-checked", String(chosen));
    g.setAttribute("tabindex", chosen ? "0" : "-1");
    g.classList.toggle("chosen", chosen);
  }
  const bubble = view.bubble;
  document.getElementById("bubble-total").textContent = bubble ? numbers.format(bubble.total) : "";
  document.getElementById("bubble-kind").textContent =
    !bubble ? "" : !bubble.grouped ? t("Web.Ungrouped") :
    bubble.groups.length === 1 ? t("Web.OneGroup") : t("Web.Groups", bubble.groups.length);
}

// ----------------------------------------------------------------- legend

function showLegend() {
  const legend = view.legend;
  document.getElementById("legend-title").textContent =
    legend.quadrant ? t("Web.LegendOf", legend.quadrant) : t("Web.LegendOfMode", legend.mode);
  const list = document.getElementById("legend-entries");
  const focused = document.activeElement?.closest?.("#legend-entries") ?
    Number(document.activeElement.dataset.position) : 0;
  list.replaceChildren();
  for (const entry of legend.entries) {
    const button = element("button", {
      type: "button",
      class: "entry" + (entry.active ? " active" : ""),
      "aria-pressed": String(entry.active),
      "data-position": entry.position,
      tabindex: "-1",
    });
    button.append(element("span", { class: "mark", "aria-hidden": "true" }, entry.active ? "●" : "○"),
                  element("span", { class: "label" }, entry.label || t("Legend.NoLabel")));
    button.addEventListener("click", () => activate(entry.position));
    button.addEventListener("keydown", legendKey);
    const item = element("li");
    item.append(button);
    list.append(item);
  }
  if (!legend.entries.length) list.append(element("li", { class: "muted" }, t("Legend.NoEntries")));
  // One entry takes the Tab stop: the one focused before, else the active one.
  const buttons = [...list.querySelectorAll("button")];
  const stop = buttons.find((b) => Number(b.dataset.position) === focused) ||
               buttons.find((b) => b.classList.contains("active")) || buttons[0];
  if (stop) {
    stop.tabIndex = 0;
    if (focused) stop.focus();
  }
}

function legendKey(event) {
  const buttons = [...document.querySelectorAll("#legend-entries button")];
  const at = buttons.indexOf(event.currentTarget);
  let next = -1;
  if (event.key === "ArrowDown" || event.key === "ArrowRight") next = (at + 1) % buttons.length;
  if (event.key === "ArrowUp" || event.key === "ArrowLeft") next = (at - 1 + buttons.length) % buttons.length;
  if (event.key === "Home") next = 0;
  if (event.key === "End") next = buttons.length - 1;
  if (event.key === "Escape") {
    event.preventDefault();
    document.querySelector("#quadrants .quadrant.chosen")?.focus();
    return;
  }
  if (next < 0) return;
  event.preventDefault();
  for (const b of buttons) b.tabIndex = -1;
  buttons[next].tabIndex = 0;
  buttons[next].focus();
}

// ----------------------------------------------------------------- bubble

// The attributes shown under an object's name; the others are in its tooltip.
const SHOWN_ATTRIBUTES = ["V_version", "V_maturity", "LOCKUSER"];

function attributeText(key, value) {
  // Dates come as seconds since 1970.
  if (typeof value === "number" && /^C_|_date$|^V_review$/.test(key)) {
    return new Date(value * 1000).toISOString().replace("T", " ").replace(/\.000Z$/, " UTC");
  }
  return typeof value === "object" ? JSON.stringify(value) : String(value);
}

// One object: its name, then the attribute the bubble is grouped by (when it
// is not the name), then the usual few.
function describeObject(object) {
  const item = element("li", { class: "object" });
  item.append(element("span", { class: "name" }, object.name));
  const grouped = view.bubble?.activeEntry?.attribute;
  const fields = Object.entries(object).filter(([key, value]) => key !== "name" && value !== "");
  const order = grouped && grouped !== "name" ?
    [grouped, ...SHOWN_ATTRIBUTES.filter((key) => key !== grouped)] : SHOWN_ATTRIBUTES;
  const shown = order.filter((key) => object[key] !== undefined && object[key] !== "")
    .map((key) => attributeText(key, object[key]));
  if (shown.length) {
    const details = element("span", { class: "details" }, shown.join(" · "));
    if (grouped && grouped !== "name" && object[grouped] !== undefined && object[grouped] !== "") {
      details.classList.add("by-grouping");
    }
    item.append(details);
  }
  if (fields.length) {
    item.title = fields.map(([key, value]) => `${key}: ${attributeText(key, value)}`).join("\n");
  }
  return item;
}

function objectCount(count) {
  return count === 1 ? t("Count.Object", count) : t("Count.Objects", count);
}

// The pager's group 0 is the bubble's results themselves, paged as many at a
// time as the ungrouped bubble shows first.
const RESULTS = 0;

function showBubble() {
  const bubble = view.bubble;
  document.getElementById("caption").textContent = bubble.caption;
  document.getElementById("grouped-by").textContent = bubble.activeEntry ?
    t("Web.GroupedBy", bubble.activeEntry.label) : t("Web.NotGrouped");
  const pager = document.getElementById("pager");
  document.body.append(pager); // out of the groups before they go
  const container = document.getElementById("groups");
  container.replaceChildren();
  if (bubble.shown && bubble.shown.length) {
    const shown = element("section", { class: "shown", "aria-labelledby": "shown-title" });
    shown.append(element("h3", { id: "shown-title" },
                         t("Web.ResultsRange", 1, bubble.shown.length, bubble.total)));
    const list = element("ul", { class: "objects" });
    for (const object of bubble.shown) list.append(describeObject(object));
    shown.append(list);
    if (bubble.shown.length < bubble.total) {
      const open = element("button", { type: "button", class: "open-group", "aria-controls": "pager" },
                           t("Web.PageThrough", objectCount(bubble.total)));
      open.addEventListener("click", () => openGroup(RESULTS, 1));
      shown.append(open);
    }
    container.append(shown);
  }
  for (const group of bubble.groups) {
    const collapsed = view.collapsed.has(group.index);
    const section = element("section", {
      class: "group" + (collapsed ? " collapsed" : ""),
      "data-index": group.index,
      "data-title": group.title,
      "data-count": group.count,
      "aria-labelledby": `group-${group.index}`,
    });
    const heading = element("h3");
    const toggle = element("button", {
      type: "button", class: "toggle", id: `group-${group.index}`,
      "aria-expanded": String(!collapsed), "aria-controls": `group-body-${group.index}`,
    });
    toggle.append(element("span", { class: "chevron", "aria-hidden": "true" }),
                  element("span", { class: "group-title" }, group.title || t("Web.NoTitle")),
                  " ", element("span", { class: "group-count" }, `(${objectCount(group.count)})`));
    toggle.addEventListener("click", () => toggleGroup(group.index));
    heading.append(toggle);
    section.append(heading);
    const objects = group.objects || [];
    const body = element("div", { class: "group-body", id: `group-body-${group.index}` });
    body.hidden = collapsed;
    body.append(element("p", { class: "showing muted" }, t("Web.Showing", objects.length, group.count)));
    if (group.first !== undefined && group.last !== undefined && !bubble.grouped) {
      body.append(element("p", { class: "range muted" }, t("Web.Range", group.first, group.last)));
    }
    const list = element("ul", { class: "objects" });
    for (const object of objects) list.append(describeObject(object));
    body.append(list);
    if (objects.length < group.count) {
      const open = element("button", { type: "button", class: "open-group", "aria-controls": "pager" },
                           t("Web.PageThrough", objectCount(group.count)));
      open.addEventListener("click", () => openGroup(group.index, 1));
      body.append(open);
    }
    section.append(body);
    container.append(section);
  }
  document.getElementById("group-tools").hidden = !bubble.groups.length;
  showCompass();
}

function toggleGroup(index) {
  if (view.collapsed.has(index)) view.collapsed.delete(index);
  else view.collapsed.add(index);
  const section = document.querySelector(`#groups .group[data-index="${index}"]`);
  const collapsed = view.collapsed.has(index);
  section.classList.toggle("collapsed", collapsed);
  section.querySelector(".toggle").setAttribute("aria-expanded", String(!collapsed));
  section.querySelector(".group-body").hidden = collapsed;
}

function collapseAll(collapse) {
  for (const group of view.bubble?.groups || []) {
    if (view.collapsed.has(group.index) !== collapse) toggleGroup(group.index);
  }
}

// ------------------------------------------------------------------ pager

// Where the pager of `group` opens: inside the group, or for the results
// inside the results shown first.
function pagerHome(group) {
  if (group === RESULTS) return document.querySelector("#groups .shown");
  return document.querySelector(`#groups .group[data-index="${group}"] .group-body`);
}

function showPage(page) {
  const isOverflow = page.group === RESULTS;
  view.pager = { group: page.group, page: page.page, pages: page.pages, pageSize: page.pageSize };
  const pager = document.getElementById("pager");
  const focusWasIn = pager.contains(document.activeElement);
  const home = pagerHome(page.group);
  if (!home) return closePager();
  home.append(pager);
  home.closest(".group, .shown").classList.add("paging");
  const first = (page.page - 1) * page.pageSize + 1;
  const last = first + page.objects.length - 1;
  // (The results' pager is named apart from the results it sits in.)
  document.getElementById("pager-title").textContent = isOverflow ?
    t("Web.PageThrough", objectCount(page.count)) :
    `${page.title || t("Web.NoTitle")} (${t("Web.Range", first, last)})`;
  if (isOverflow) document.getElementById("shown-title").textContent = t("Web.ResultsRange", first, last, page.count);
  const list = document.getElementById("pager-objects");
  list.replaceChildren();
  list.start = first;
  for (const object of page.objects) list.append(describeObject(object));
  document.getElementById("pager-position").textContent = t("Web.PagePosition", page.page, page.pages);
  const field = document.getElementById("pager-page");
  field.max = String(page.pages);
  field.value = String(page.page);
  document.getElementById("pager-first").disabled = page.page <= 1;
  document.getElementById("pager-previous").disabled = page.page <= 1;
  document.getElementById("pager-next").disabled = page.page >= page.pages;
  document.getElementById("pager-last").disabled = page.page >= page.pages;
  pager.hidden = false;
  // A button that the page turned off gives the focus to the pager's title,
  // so that it stays in the pager (and Escape still closes it).
  if (focusWasIn && (!pager.contains(document.activeElement) || document.activeElement.disabled)) {
    document.getElementById("pager-title").focus();
  }
}

// One page of `group` (RESULTS: of the results, as many as the bubble shows
// first; a group: PAGE_SIZE).
function fetchPage(group, page) {
  if (group === RESULTS) {
    return api("GET", "/results", { page, pageSize: Math.max(1, view.bubble.shown.length) });
  }
  return api("GET", "/group", { group, page, pageSize: PAGE_SIZE });
}

function openGroup(group, page, record = true) {
  return enqueue(async () => {
    const opening = !view.pager || view.pager.group !== group;
    showPage(await fetchPage(group, page));
    if (opening) document.getElementById("pager-title").focus({ preventScroll: true });
    document.getElementById("pager").scrollIntoView?.({ block: "nearest" });
    if (record) writeAddress(true);
  });
}

// Closes the pager; `focusBack` gives the focus to the button that opened it.
function closePager(focusBack = false) {
  const pager = document.getElementById("pager");
  const home = pager.parentElement;
  const group = view.pager?.group;
  view.pager = null;
  pager.hidden = true;
  document.getElementById("pager-objects").replaceChildren();
  home?.closest?.(".group, .shown")?.classList.remove("paging");
  const shownTitle = document.getElementById("shown-title");
  if (shownTitle && view.bubble) {
    shownTitle.textContent = t("Web.ResultsRange", 1, view.bubble.shown.length, view.bubble.total);
  }
  document.body.append(pager);
  if (focusBack && home) home.querySelector(".open-group")?.focus();
  return group;
}

function pagerKey(event) {
  if (event.key === "Escape" && view.pager) {
    event.preventDefault();
    closePager(true);
    writeAddress(true);
  }
}

function goToPage(page) {
  if (!view.pager) return;
  const target = Math.min(Math.max(1, page), view.pager.pages);
  if (Number.isFinite(target)) openGroup(view.pager.group, target);
}

// ---------------------------------------------------------------- address

// The view an address names: { mode, entry: {mode, position} or null,
// group, page, lang, limit, given: whether the address names a view at all }.
function readAddress() {
  const params = new URLSearchParams(location.search);
  const number = (name) => {
    const value = Number(params.get(name));
    return params.has(name) && Number.isInteger(value) && value > 0 ? value : undefined;
  };
  const entry = /^([1-4])\.(\d+)$/.exec(params.get("entry") || "");
  const group = /^\d+$/.test(params.get("group") || "") ? Number(params.get("group")) : undefined;
  return {
    given: ["mode", "entry", "group", "lang", "limit"].some((name) => params.has(name)),
    mode: number("mode"),
    entry: entry ? { mode: Number(entry[1]), position: Number(entry[2]) } : null,
    group,
    page: number("page"),
    lang: params.get("lang") || undefined,
    limit: number("limit"),
  };
}

// Writes the view shown into the address: a new step of the history when
// `push`, else in place of the current one.
function writeAddress(push) {
  const params = new URLSearchParams();
  params.set("mode", String(view.mode));
  const active = view.bubble?.activeEntry;
  if (active) params.set("entry", `${active.mode}.${active.position}`);
  if (view.pager) {
    // group=0: the results themselves.
    params.set("group", String(view.pager.group));
    params.set("page", String(view.pager.page));
  }
  if (view.settings) {
    params.set("lang", view.settings.language);
    params.set("limit", String(view.settings.limit));
  }
  const address = "?" + params.toString();
  if (address === location.search) return;
  if (push) history.pushState(null, "", address);
  else history.replaceState(null, "", address);
}

// Shows the view `wanted` names: the session's language and limit, then the
// grouping, played through the plug-in again (the entry activated when the
// bubble is not grouped by it; the active entry activated again when the
// address names no grouping), then the quadrant and the page of a group.
async function restore(wanted) {
  let settings = await api("GET", "/settings");
  const language = wanted.lang && wanted.lang !== settings.language ? wanted.lang : undefined;
  const limit = wanted.limit && wanted.limit !== settings.limit ? wanted.limit : undefined;
  if (language || limit) {
    const params = {};
    if (language) params.language = language;
    if (limit) params.limit = limit;
    settings = await api("POST", "/settings", params);
  }
  if (language || !Object.keys(texts).length) await loadTexts();
  showSettings(settings);

  let bubble = await api("GET", "/bubble");
  const have = bubble.activeEntry;
  const want = wanted.entry;
  // An activation moves the compass to the entry's quadrant.
  let compassMode = settings.mode;
  if (want && !(have && have.mode === want.mode && have.position === want.position)) {
    bubble = (await api("POST", "/activate", want)).bubble;
    compassMode = want.mode;
  } else if (wanted.given && !want && have) {
    bubble = (await api("POST", "/activate", { mode: have.mode, position: have.position })).bubble;
    compassMode = have.mode;
  }
  view.mode = wanted.mode || compassMode || 1;
  // The compass moves to the quadrant named (a POST); else its legend is read.
  view.legend = await api(view.mode !== compassMode ? "POST" : "GET", "/legend", { mode: view.mode });
  view.bubble = bubble;
  view.collapsed.clear();
  closePager();
  showLegend();
  showBubble();
  const pageable = wanted.group === RESULTS ? !bubble.grouped && bubble.shown.length > 0 :
    bubble.groups.some((g) => g.index === wanted.group);
  if (wanted.group !== undefined && pageable) {
    try {
      showPage(await fetchPage(wanted.group, wanted.page || 1));
    } catch (e) {
      closePager(); // a page that is not there: the group unpaged
    }
  }
  writeAddress(false);
}

// ---------------------------------------------------------------- actions

function chooseMode(mode, focusQuadrant = false) {
  if (isBusy()) return queue;
  return enqueue(async () => {
    // Choosing a quadrant changes the compass's mode: a POST (a GET only reads).
    view.legend = await api("POST", "/legend", { mode });
    view.mode = view.legend.mode;
    showCompass();
    showLegend();
    if (focusQuadrant) document.querySelector(`#quadrants [data-mode="${view.mode}"]`)?.focus();
    writeAddress(false);
  });
}

// Where the bubble is off screen (a phone, the legend scrolled), the first
// group comes into view and takes the focus.
function revealBubble() {
  const box = document.getElementById("bubble").getBoundingClientRect();
  if (box.top >= 0 && box.top < window.innerHeight * 0.8) return;
  const first = document.querySelector("#groups .toggle, #groups .shown h3");
  const target = first || document.getElementById("bubble");
  if (!first || first.tagName === "H3") target.setAttribute("tabindex", "-1");
  target.scrollIntoView({ block: "start" });
  target.focus({ preventScroll: true });
}

function activate(position) {
  if (isBusy()) return queue;
  return enqueue(async () => {
    const result = await api("POST", "/activate", { mode: view.mode, position });
    view.legend = result.legend;
    view.bubble = result.bubble;
    view.collapsed.clear();
    closePager();
    showLegend();
    showBubble();
    revealBubble();
    writeAddress(true);
  });
}

function showSettings(settings) {
  view.settings = settings;
  const select = document.getElementById("language");
  select.replaceChildren();
  for (const language of settings.languages) {
    const option = element("option", { value: language }, language);
    option.selected = language === settings.language;
    select.append(option);
  }
  document.getElementById("limit").value = settings.limit;
  const clock = settings.clock;
  document.getElementById("clock").textContent = t("Web.Clock",
    clock.source === "system" ? t("Clock.System") :
    clock.source === "option" ? t("Clock.Option", clock.text) : t("Web.ClockFile", clock.text));
  document.getElementById("results").textContent = settings.title ?
    t("Web.ResultsTitled", settings.results, objectCount(settings.objects), settings.title) :
    t("Web.Results", settings.results, objectCount(settings.objects));
  document.documentElement.lang = settings.language;
}

function applySettings(event) {
  event.preventDefault();
  const language = document.getElementById("language").value;
  const limit = document.getElementById("limit").value;
  return enqueue(async () => {
    const settings = await api("POST", "/settings", { language, limit });
    await loadTexts();
    showSettings(settings);
    view.mode = settings.mode || view.mode;
    view.legend = await api("GET", "/legend", { mode: view.mode });
    view.bubble = await api("GET", "/bubble");
    closePager();
    showLegend();
    showBubble();
    writeAddress(true);
  });
}

function start() {
  drawCompass();
  document.getElementById("settings").addEventListener("submit", applySettings);
  const onPager = (id, page) => document.getElementById(id).addEventListener("click", () => {
    if (view.pager) goToPage(page(view.pager));
  });
  onPager("pager-first", () => 1);
  onPager("pager-previous", (p) => p.page - 1);
  onPager("pager-next", (p) => p.page + 1);
  onPager("pager-last", (p) => p.pages);
  document.getElementById("pager-page").addEventListener("change", (event) => {
    const page = Number(event.target.value);
    if (Number.isInteger(page)) goToPage(page);
  });
  document.getElementById("pager-close").addEventListener("click", () => {
    closePager(true);
    writeAddress(true);
  });
  document.getElementById("pager").addEventListener("keydown", pagerKey);
  document.getElementById("collapse-all").addEventListener("click", () => collapseAll(true));
  document.getElementById("expand-all").addEventListener("click", () => collapseAll(false));
  document.getElementById("retry").addEventListener("click", retry);
  window.addEventListener("popstate", () => enqueue(() => restore(readAddress())));
  enqueue(async () => {
    await loadTexts();
    await restore(readAddress());
  });
}

document.addEventListener("DOMContentLoaded", start);
