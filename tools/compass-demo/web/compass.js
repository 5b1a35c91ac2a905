// The compass page: draws what the server's JSON API reports (the legend of
// the chosen quadrant, the bubble, a group's objects page by page) and sends
// the user's choices back. It keeps no state of the plug-in's own: after
// every action it shows the legend and the bubble the server gives.
"use strict";

const SVG = "http://www.w3.org/2000/svg";
const PAGE_SIZE = 50;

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

// The text of `key` with each {n} replaced once by the n-th parameter: a
// parameter that itself looks like {2} stays as it is. A key the server did
// not send shows as "<key>", as the demo shows a missing text.
function t(key, ...parameters) {
  const text = texts[key];
  if (text === undefined) return `<${key}>`;
  return text.replace(/\{(\d+)\}/g, (whole, n) =>
    n >= 1 && n <= parameters.length ? String(parameters[n - 1]) : whole);
}

const view = {
  mode: 1,
  legend: null,
  bubble: null,
  pager: null, // { group, page, pages }
};

// Requests go one after the other, in the order the user made them.
let queue = Promise.resolve();
function enqueue(task) {
  document.body.dataset.state = "busy";
  queue = queue
    .then(task)
    .then(() => hideProblem())
    .catch((error) => showProblem(error.message))
    .finally(() => {
      document.body.dataset.updates = String(Number(document.body.dataset.updates) + 1);
      document.body.dataset.state = "ready";
    });
  return queue;
}

async function api(method, path, params = {}) {
  const query = new URLSearchParams(params).toString();
  const response = await fetch("/api" + path + (query ? "?" + query : ""), { method });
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

function showProblem(message) {
  const problem = document.getElementById("problem");
  problem.textContent = message;
  problem.hidden = false;
}

function hideProblem() {
  document.getElementById("problem").hidden = true;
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
  texts = (await api("GET", "/texts")).texts;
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
  document.getElementById("bubble-total").textContent = bubble ? String(bubble.total) : "";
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

function describeObject(object) {
  const item = element("li", { class: "object" });
  item.append(element("span", { class: "name" }, object.name));
  const fields = Object.entries(object).filter(([key, value]) => key !== "name" && value !== "");
  const shown = fields.filter(([key]) => SHOWN_ATTRIBUTES.includes(key))
    .map(([key, value]) => attributeText(key, value));
  if (shown.length) item.append(element("span", { class: "details" }, shown.join(" · ")));
  if (fields.length) {
    item.title = fields.map(([key, value]) => `${key}: ${attributeText(key, value)}`).join("\n");
  }
  return item;
}

function objectCount(count) {
  return count === 1 ? t("Count.Object", count) : t("Count.Objects", count);
}

function showBubble() {
  const bubble = view.bubble;
  document.getElementById("caption").textContent = bubble.caption;
  const container = document.getElementById("groups");
  container.replaceChildren();
  if (bubble.shown && bubble.shown.length) {
    const shown = element("section", { class: "shown", "aria-label": t("Web.ResultsShown") });
    const list = element("ul", { class: "objects" });
    for (const object of bubble.shown) list.append(describeObject(object));
    shown.append(list);
    container.append(shown);
  }
  for (const group of bubble.groups) {
    const section = element("section", {
      class: "group",
      "data-index": group.index,
      "data-title": group.title,
      "data-count": group.count,
      "aria-labelledby": `group-${group.index}`,
    });
    const heading = element("h3", { id: `group-${group.index}` });
    heading.append(element("span", { class: "group-title" }, group.title || t("Web.NoTitle")),
                   " ", element("span", { class: "group-count" }, `(${objectCount(group.count)})`));
    if (group.first !== undefined && group.last !== undefined && !bubble.grouped) {
      heading.append(" ", element("span", { class: "muted" }, t("Web.Range", group.first, group.last)));
    }
    section.append(heading);
    const list = element("ul", { class: "objects" });
    for (const object of group.objects || []) list.append(describeObject(object));
    section.append(list);
    if ((group.objects || []).length < group.count) {
      const open = element("button", { type: "button", class: "open-group", "aria-controls": "pager" },
                           t("Web.PageThrough", objectCount(group.count)));
      open.addEventListener("click", () => openGroup(group.index, 1));
      section.append(open);
    }
    container.append(section);
  }
  showCompass();
}

// ------------------------------------------------------------------ pager

function showPage(page) {
  view.pager = { group: page.group, page: page.page, pages: page.pages };
  const pager = document.getElementById("pager");
  document.getElementById("pager-title").textContent =
    `${page.title || t("Web.NoTitle")} (${objectCount(page.count)})`;
  const list = document.getElementById("pager-objects");
  list.replaceChildren();
  list.start = (page.page - 1) * page.pageSize + 1;
  for (const object of page.objects) list.append(describeObject(object));
  document.getElementById("pager-position").textContent = t("Web.PagePosition", page.page, page.pages);
  document.getElementById("pager-previous").disabled = page.page <= 1;
  document.getElementById("pager-next").disabled = page.page >= page.pages;
  pager.hidden = false;
}

function openGroup(group, page) {
  return enqueue(async () => {
    showPage(await api("GET", "/group", { group, page, pageSize: PAGE_SIZE }));
    document.getElementById("pager-title").scrollIntoView?.({ block: "nearest" });
  });
}

function closePager() {
  view.pager = null;
  document.getElementById("pager").hidden = true;
}

// ---------------------------------------------------------------- actions

function chooseMode(mode, focusQuadrant = false) {
  return enqueue(async () => {
    // Choosing a quadrant changes the compass's mode: a POST (a GET only reads).
    view.legend = await api("POST", "/legend", { mode });
    view.mode = view.legend.mode;
    showCompass();
    showLegend();
    if (focusQuadrant) document.querySelector(`#quadrants [data-mode="${view.mode}"]`)?.focus();
  });
}

function activate(position) {
  return enqueue(async () => {
    const result = await api("POST", "/activate", { mode: view.mode, position });
    view.legend = result.legend;
    view.bubble = result.bubble;
    closePager();
    showLegend();
    showBubble();
  });
}

async function loadSettings() {
  const settings = await api("GET", "/settings");
  showSettings(settings);
  return settings;
}

function showSettings(settings) {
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

// Everything the page shows, asked again (after a load or a new session).
async function refreshAll(settings) {
  view.mode = settings.mode || 1;
  view.legend = await api("GET", "/legend", { mode: view.mode });
  view.bubble = await api("GET", "/bubble");
  closePager();
  showLegend();
  showBubble();
}

function applySettings(event) {
  event.preventDefault();
  const language = document.getElementById("language").value;
  const limit = document.getElementById("limit").value;
  return enqueue(async () => {
    const settings = await api("POST", "/settings", { language, limit });
    await loadTexts();
    showSettings(settings);
    await refreshAll(settings);
  });
}

function start() {
  drawCompass();
  document.getElementById("settings").addEventListener("submit", applySettings);
  document.getElementById("pager-previous").addEventListener("click", () => {
    if (view.pager) openGroup(view.pager.group, view.pager.page - 1);
  });
  document.getElementById("pager-next").addEventListener("click", () => {
    if (view.pager) openGroup(view.pager.group, view.pager.page + 1);
  });
  document.getElementById("pager-close").addEventListener("click", closePager);
  enqueue(async () => {
    await loadTexts();
    await refreshAll(await loadSettings());
  });
}

document.addEventListener("DOMContentLoaded", start);
