// Checks k10's HTML pages in Debian's Chromium, as a reader and a printer see
// them:
//   node check_pages.mjs WORK PAGE...
// For each PAGE (an .html file in WORK, whose printed pages must carry its
// title at the top), it checks that
// - axe-core finds no violation, its best-practice rules included;
// - on A4 and on Letter, printed, no element is wider than the page and no two
//   texts of the chart cover one another;
// - printed on A4 and on Letter, every page shows the title and "page N of M"
//   (pdftotext), and no page ends with a heading;
// - the band zones of the chart differ by at least 12 grey levels;
// - a viewport lets a phone lay the page out at its own width;
// - at 390 px on a phone, and printed, nothing but a table that scrolls is
//   wider than the screen, and no number, date, band, heading or word of a
//   table's head breaks inside itself, the dates at the head of the answers
//   included, each taken whole;
// - at 390 px the caseload's lists (to call, lost, to review, ended well)
//   need no sideways scroll, so that no number is cut at the screen's edge;
// - no total on the chart is crossed by the line, and a time axis names the
//   year or month it starts in;
// - a title too long for the top of a printed page is cut with an ellipsis;
// - at 1280 px and printed, no name (but one too long for any line) breaks
//   inside itself, and no table scrolls sideways;
// - at 390 px the caseload's names stay in view while it scrolls, and the
//   chart's texts are at least 11 CSS px high;
// - every mark of a time axis is labelled;
// - a name in Chinese characters is drawn in glyphs, not in boxes.
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import path from "node:path";
import puppeteer from "puppeteer-core";

const require = createRequire(import.meta.url);
const axePath = require.resolve("axe-core/axe.min.js");
const [work, ...pages] = process.argv.slice(2);

// The page's width less the margins of @page, in CSS pixels.
const papers = [
  { format: "A4", contentWidth: ((210 - 24) / 25.4) * 96 },
  { format: "Letter", contentWidth: ((215.9 - 24) / 25.4) * 96 },
];
const headings = ["Assessments", "Answers to each question", "About the scores", "Call",
                  "Lost to follow-up while distressed", "To review for closure", "Ended well",
                  "Every client", "Outcomes"];
const phoneWidth = 390;
const deskWidth = 1280;

// Runs in the page: what is wider than the screen outside a table that
// scrolls, and which words, numbers and dates break across lines.
function layoutProblems() {
  const width = document.documentElement.clientWidth;
  const tooWide = [...document.body.querySelectorAll("*")]
    .filter((element) => !element.closest("div.wide") || element.matches("div.wide"))
    .filter((element) => element.getBoundingClientRect().right > width + 0.5)
    .map((element) => `<${element.tagName.toLowerCase()} class="${element.className.baseVal ?? element.className}">`);
  const broken = [];
  const whole = "td.number, td.date, td.band, td.outcome, td.reading, td.name, th, h1, h2, " +
                "caption, p.meta .file-name";
  for (const element of document.querySelectorAll(whole)) {
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement.closest(".note")) continue;
      for (const match of node.data.matchAll(/\S+/g)) {
        if ([...match[0]].length > 24) continue;  // a name no line holds
        const range = document.createRange();
        range.setStart(node, match.index);
        range.setEnd(node, match.index + match[0].length);
        const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
        if (lines.size > 1) broken.push(`"${match[0]}" in <${element.tagName.toLowerCase()}>`);
      }
    }
  }
  // A date in the head of the answers is one word, whatever its separators.
  for (const element of document.querySelectorAll("table.items thead th.number")) {
    const range = document.createRange();
    range.selectNodeContents(element);
    const lines = new Set([...range.getClientRects()].filter((rect) => rect.width > 0)
      .map((rect) => Math.round(rect.top)));
    if (lines.size > 1) broken.push(`"${element.textContent}" in <${element.tagName.toLowerCase()}>`);
  }
  const scrolls = [...document.querySelectorAll("div.wide")]
    .filter((div) => div.scrollWidth > div.clientWidth + 1)
    .map((div) => div.getAttribute("aria-label"));
  return { tooWide: [...new Set(tooWide)], broken: [...new Set(broken)], scrolls };
}

// Runs in the page: at a phone's width, the caseload's lists that scroll
// sideways, the caseload's names that leave the screen when it scrolls, and
// the chart's texts under 11 CSS px.
function phoneProblems() {
  const problems = [];
  for (const table of document.querySelectorAll("table.attention, table.gone")) {
    const region = table.closest("div.wide");
    if (region.scrollWidth > region.clientWidth + 1) {
      problems.push(`the list "${region.getAttribute("aria-label")}" scrolls sideways`);
    }
  }
  for (const table of document.querySelectorAll("table.caseload")) {
    const region = table.closest("div.wide");
    region.scrollLeft = region.scrollWidth;
    const left = region.getBoundingClientRect().left;
    for (const name of table.querySelectorAll("td.name, th:first-child")) {
      const box = name.getBoundingClientRect();
      if (box.left < left - 0.5) {
        problems.push(`the name "${name.textContent}" leaves the screen as the caseload scrolls`);
        break;
      }
    }
    region.scrollLeft = 0;
  }
  for (const svg of document.querySelectorAll("svg.chart")) {
    if (getComputedStyle(svg).display === "none") continue;
    const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    for (const text of svg.querySelectorAll("text")) {
      const size = parseFloat(getComputedStyle(text).fontSize) * scale;
      if (size < 11 - 0.01) {
        problems.push(`the chart's "${text.textContent}" is ${size.toFixed(1)} px`);
        break;
      }
    }
  }
  return problems;
}

// Runs in the page: whether the characters of its title's name are drawn as
// glyphs; with no font for them, each is the same empty box.
function glyphProblems() {
  const heading = document.querySelector("h1");
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const context = canvas.getContext("2d");
  const drawn = (character) => {
    context.clearRect(0, 0, 64, 64);
    context.font = `40px ${getComputedStyle(heading).fontFamily}`;
    context.fillText(character, 4, 48);
    return context.getImageData(0, 0, 64, 64).data.join(",");
  };
  const characters = [...heading.textContent].filter((c) => c.codePointAt(0) >= 0x4e00 &&
                                                        c.codePointAt(0) <= 0x9fff);
  const shapes = new Set(characters.map(drawn));
  return characters.length > 1 && shapes.size < characters.length
    ? [`the characters ${characters.join("")} are drawn alike: no font for them`]
    : [];
}

// Runs in the page: totals on the chart that the line crosses, and whether a
// time axis names where it starts.
function chartProblems() {
  const problems = [];
  for (const svg of document.querySelectorAll("svg.chart")) {
    if (getComputedStyle(svg).display === "none") continue;
    const labelled = new Set([...svg.querySelectorAll("text.tick-label")].map((t) => t.getAttribute("x")));
    for (const tick of svg.querySelectorAll("line.tick")) {
      if (!labelled.has(tick.getAttribute("x1"))) {
        problems.push(`the time axis has a mark with no label at ${tick.getAttribute("x1")}`);
      }
    }
    const line = svg.querySelector("polyline.line");
    const points = line ? [...line.points].map((p) => ({ x: p.x, y: p.y })) : [];
    for (const label of svg.querySelectorAll("text.point-total")) {
      const box = label.getBBox();
      for (let k = 0; k + 1 < points.length; k++) {
        const [a, b] = [points[k], points[k + 1]];
        const from = Math.max(a.x, box.x);
        const to = Math.min(b.x, box.x + box.width);
        if (from > to) continue;
        const yAt = (x) => (b.x === a.x ? a.y : a.y + ((b.y - a.y) * (x - a.x)) / (b.x - a.x));
        const ys = b.x === a.x ? [a.y, b.y] : [yAt(from), yAt(to)];
        if (Math.max(...ys) > box.y && Math.min(...ys) < box.y + box.height) {
          problems.push(`the line crosses the total ${label.textContent}`);
          break;
        }
      }
    }
    const ticks = [...svg.querySelectorAll("text.tick-label")];
    const first = svg.querySelector("circle.point");
    if (ticks.length > 0 && first) {
      const leftmost = Math.min(...ticks.map((tick) => tick.getBBox().x));
      if (leftmost > Number(first.getAttribute("cx"))) {
        problems.push("the time axis does not name where it starts");
      }
    }
  }
  return problems;
}

const browser = await puppeteer.launch({
  executablePath: process.env.K10_CHROMIUM || "/usr/bin/chromium",
  headless: true,
  args: [
    "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
  ],
});

let failures = 0;
const fail = (page, problem) => {
  console.error(`FAIL: ${page}: ${problem}`);
  failures += 1;
};

try {
  for (const name of pages) {
    const file = path.join(work, name);
    const page = await browser.newPage();
    await page.goto(`file://${file}`, { waitUntil: "load" });
    const title = await page.title();

    const viewport = await page.$eval('meta[name="viewport"]', (meta) => meta.content)
      .catch(() => "");
    if (!viewport.includes("width=device-width")) fail(name, "no viewport for a phone");

    await page.addScriptTag({ path: axePath });
    const violations = await page.evaluate(async () => {
      const results = await window.axe.run(document, { resultTypes: ["violations"] });
      return results.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.length})`);
    });
    for (const violation of violations) fail(name, `axe: ${violation}`);

    const greys = await page.evaluate(() =>
      [...document.querySelectorAll("svg.chart rect.zone")].map((zone) => {
        const [r, g, b] = getComputedStyle(zone).fill.match(/\d+/g).map(Number);
        return 0.299 * r + 0.587 * g + 0.114 * b;
      }));
    for (let i = 1; i < greys.length; i++) {
      if (Math.abs(greys[i] - greys[i - 1]) < 12) {
        fail(name, `zones ${i - 1} and ${i} are ${greys[i - 1].toFixed(0)} and ` +
             `${greys[i].toFixed(0)} in grey`);
      }
    }

    if (/[\u4e00-\u9fff]/.test(title)) {
      for (const problem of await page.evaluate(glyphProblems)) fail(name, problem);
    }

    await page.setViewport({ width: deskWidth, height: 900 });
    for (const problem of await page.evaluate(chartProblems)) fail(name, `${deskWidth} px: ${problem}`);
    const desk = await page.evaluate(layoutProblems);
    for (const word of desk.broken.slice(0, 5)) fail(name, `${deskWidth} px: ${word} breaks`);
    for (const table of desk.scrolls) fail(name, `${deskWidth} px: the table "${table}" scrolls sideways`);

    await page.setViewport({ width: phoneWidth, height: 800 });
    for (const problem of await page.evaluate(chartProblems)) fail(name, `${phoneWidth} px: ${problem}`);
    for (const problem of await page.evaluate(phoneProblems)) fail(name, `${phoneWidth} px: ${problem}`);
    const phone = await page.evaluate(layoutProblems);
    for (const element of phone.tooWide) fail(name, `${phoneWidth} px: ${element} is wider than the screen`);
    for (const word of phone.broken.slice(0, 5)) fail(name, `${phoneWidth} px: ${word} breaks`);

    await page.emulateMediaType("print");
    for (const paper of papers) {
      await page.setViewport({ width: Math.floor(paper.contentWidth), height: 1000 });
      const printed_layout = await page.evaluate(layoutProblems);
      for (const word of printed_layout.broken.slice(0, 5)) {
        fail(name, `${paper.format}: ${word} breaks`);
      }
      for (const problem of await page.evaluate(chartProblems)) fail(name, `${paper.format}: ${problem}`);
      const layout = await page.evaluate(() => {
        const width = document.documentElement.clientWidth;
        const tooWide = [...document.body.querySelectorAll("*")]
          .filter((element) => element.getBoundingClientRect().right > width + 0.5)
          .map((element) => `<${element.tagName.toLowerCase()} class="${element.className.baseVal ?? element.className}">`);
        const boxes = [...document.querySelectorAll("svg.chart text")].map((text) => {
          const box = text.getBoundingClientRect();
          return { text: text.textContent, left: box.left, right: box.right, top: box.top,
                   bottom: box.bottom };
        });
        const overlaps = [];
        for (let i = 0; i < boxes.length; i++) {
          for (let j = i + 1; j < boxes.length; j++) {
            const a = boxes[i];
            const b = boxes[j];
            if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) {
              overlaps.push(`"${a.text}" and "${b.text}"`);
            }
          }
        }
        return { tooWide: [...new Set(tooWide)], overlaps, texts: boxes.length };
      });
      for (const element of layout.tooWide) {
        fail(name, `${paper.format}: ${element} is wider than the page`);
      }
      for (const overlap of layout.overlaps.slice(0, 5)) {
        fail(name, `${paper.format}: the chart's labels ${overlap} cover one another`);
      }

      const pdf = path.join(work, `${name}.${paper.format}.pdf`);
      await page.pdf({ path: pdf, format: paper.format, printBackground: true });
      const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
      const printed = text.split("\f").filter((sheet, i, all) => i < all.length - 1 ||
                                                                  sheet.trim() !== "");
      printed.forEach((sheet, i) => {
        const flat = sheet.replace(/\s+/g, " ");
        if (!flat.includes(`page ${i + 1} of ${printed.length}`)) {
          fail(name, `${paper.format}: page ${i + 1} does not say "page ${i + 1} of ${printed.length}"`);
        }
        // Each word of the title, up to where a long one is cut short; pdftotext
        // gives right-to-left words in the order they are drawn.
        const words = title.slice(0, 60).split(/\s+/).filter((word) => word !== "");
        if ([...title].length > 70 && !flat.includes("\u2026")) {
          fail(name, `${paper.format}: page ${i + 1} does not cut the long title short`);
        }
        const missing = words.filter((word) => !flat.includes(word) &&
                                     !flat.includes([...word].reverse().join("")));
        if (missing.length > 0) {
          fail(name, `${paper.format}: page ${i + 1} does not carry "${title}" (${missing})`);
        }
        const lines = sheet.split("\n").map((line) => line.trim())
          .filter((line) => line !== "" && !/page \d+ of \d+/.test(line) &&
                  !line.startsWith(title.slice(0, 20)));
        const last = lines[lines.length - 1];
        if (i < printed.length - 1 && headings.includes(last)) {
          fail(name, `${paper.format}: page ${i + 1} ends with the heading "${last}"`);
        }
      });
      console.log(`${name}: ${paper.format}: ${printed.length} pages, ${layout.texts} chart texts`);
    }
    await page.close();
  }
} finally {
  await browser.close();
}
process.exit(failures === 0 ? 0 : 1);
