// The viewer page in a headless browser: Lighthouse on its mobile and desktop presets,
// axe-core on every kind of page, and the time to the first frame beside a bare page.
// Run by bench/viewer/run, which starts the service and the anchor's file server; prints
// figures, then one JSON line with them all.
//
//   node measure.mjs --page URL --bare URL --axe URL,URL,... --rounds N --lighthouse-runs N

import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const require = createRequire(import.meta.url);
const here = path.dirname(new URL(import.meta.url).pathname);
const chromium = process.env.PELUMO_CHROMIUM || "/usr/bin/chromium";

function option(name, fallback) {
  const at = process.argv.indexOf("--" + name);
  return at > 0 ? process.argv[at + 1] : fallback;
}

// The flags every run of the browser gets; the sandbox refuses to start as root.
const browserFlags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
if (process.getuid && process.getuid() === 0) browserFlags.push("--no-sandbox");

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Each category's median score over the runs, 0-100.
function lighthouse(url, preset, runs) {
  const scores = {};
  const work = mkdtempSync(path.join(os.tmpdir(), "pelumo-lh-"));
  try {
    for (let run = 0; run < runs; ++run) {
      const report = path.join(work, `${preset}-${run}.json`);
      const args = [path.join(here, "node_modules/lighthouse/cli/index.js"), url,
        "--quiet", "--output=json", `--output-path=${report}`,
        "--only-categories=performance,accessibility,best-practices,seo",
        `--chrome-flags=${browserFlags.join(" ")}`];
      if (preset === "desktop") args.push("--preset=desktop");
      execFileSync(process.execPath, args, { env: { ...process.env, CHROME_PATH: chromium },
        stdio: ["ignore", "ignore", "inherit"] });
      const result = JSON.parse(readFileSync(report, "utf8"));
      for (const [id, category] of Object.entries(result.categories)) {
        (scores[id] ||= []).push(Math.round(category.score * 100));
        // What cost points, so a missed goal says why.
        if (category.score < 1 && run === runs - 1) {
          for (const ref of category.auditRefs) {
            const audit = result.audits[ref.id];
            if (ref.weight > 0 && audit.score !== null && audit.score < 1)
              console.log(`  ${preset} ${id}: ${ref.id} ${audit.displayValue || audit.score}`);
          }
        }
      }
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
  return Object.fromEntries(Object.entries(scores).map(([id, list]) => [id, median(list)]));
}

async function withBrowser(body) {
  const profile = mkdtempSync(path.join(os.tmpdir(), "pelumo-browser-"));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true,
    userDataDir: profile, args: [...browserFlags, "--autoplay-policy=no-user-gesture-required"] });
  try {
    return await body(browser);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

// axe-core's violations on each page, at a phone's and a desktop's size.
async function axe(browser, urls) {
  const found = [];
  for (const url of urls) {
    for (const viewport of [{ width: 390, height: 844 }, { width: 1366, height: 768 }]) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      // The page's policy allows its own script only; axe comes in from outside it.
      await page.setBypassCSP(true);
      await page.setViewport(viewport);
      await page.goto(url, { waitUntil: "load" });
      await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
      const violations = await page.evaluate(async () =>
        (await window.axe.run(document, { resultTypes: ["violations"] })).violations.map(
          (v) => `${v.id} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`));
      for (const v of violations) found.push(`${url} at ${viewport.width}x${viewport.height}: ${v}`);
      await context.close();
    }
  }
  return found;
}

// Milliseconds from the start of navigation until the first frame of the page's video is
// presented, in a fresh context (nothing cached).
async function firstFrame(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      window.__firstFrame = new Promise((resolve) => {
        document.addEventListener("loadstart", (event) => {
          event.target.requestVideoFrameCallback((now, frame) =>
            resolve(frame.presentationTime || now));
        }, true);
      });
    });
    await page.goto(url, { waitUntil: "domcontentloaded" });
    return await page.evaluate(() => Promise.race([window.__firstFrame,
      new Promise((_, reject) => setTimeout(() => reject(new Error("no frame in 20 s")), 20000))]));
  } finally {
    await context.close();
  }
}

const pageUrl = option("page");
const bareUrl = option("bare");
const axeUrls = option("axe", pageUrl).split(",");
const rounds = Number(option("rounds", "61"));
const lighthouseRuns = Number(option("lighthouse-runs", "3"));

const results = { lighthouse: {} };
for (const preset of lighthouseRuns > 0 ? ["mobile", "desktop"] : []) {
  results.lighthouse[preset] = lighthouse(pageUrl, preset, lighthouseRuns);
  console.log(`lighthouse ${preset} (median of ${lighthouseRuns}): ` + Object.entries(
    results.lighthouse[preset]).map(([id, score]) => `${id} ${score}`).join(", "));
}
await withBrowser(async (browser) => {
  results.axe = lighthouseRuns > 0 ? await axe(browser, axeUrls) : [];
  console.log(`axe-core ${require("axe-core/package.json").version}: ${results.axe.length}` +
    ` violations on ${axeUrls.length} pages at 2 sizes`);
  for (const v of results.axe) console.log("  " + v);

  // Three of each first, not counted: the first decoders, renderers and connections start up.
  for (let warm = 0; warm < 3; ++warm) {
    await firstFrame(browser, pageUrl);
    await firstFrame(browser, bareUrl);
  }
  const page = [];
  const bare = [];
  for (let round = 0; round < rounds; ++round) {
    // Which goes first alternates, so neither always meets the machine the other left.
    if (round % 2) {
      bare.push(await firstFrame(browser, bareUrl));
      page.push(await firstFrame(browser, pageUrl));
    } else {
      page.push(await firstFrame(browser, pageUrl));
      bare.push(await firstFrame(browser, bareUrl));
    }
  }
  const ratios = page.map((ms, i) => ms / bare[i]);
  const sorted = [...ratios].sort((a, b) => a - b);
  const quartile = (q) => sorted[Math.round(q * (sorted.length - 1))];
  results.firstFrame = { page: median(page), bare: median(bare), ratio: median(ratios),
    ratioQuartiles: [quartile(0.25), quartile(0.75)] };
  console.log(`first frame over ${rounds} rounds: viewer page median ${results.firstFrame.page.toFixed(0)} ms` +
    ` (${Math.min(...page).toFixed(0)}-${Math.max(...page).toFixed(0)}), bare <video> page median` +
    ` ${results.firstFrame.bare.toFixed(0)} ms (${Math.min(...bare).toFixed(0)}-${Math.max(...bare).toFixed(0)}),` +
    ` ratio median ${results.firstFrame.ratio.toFixed(2)} (quartiles` +
    ` ${results.firstFrame.ratioQuartiles.map((r) => r.toFixed(2)).join("-")})`);
});
console.log(JSON.stringify(results));
