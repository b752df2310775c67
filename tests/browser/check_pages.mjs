// Opens the pages that vordec --html writes of the example, of a German
// translation in 437 that forgets a \x1b[0m and has a line too wide, of a
// Russian one in 866 against the example's source and of a file whose texts
// hold HTML and scripts in Debian's Chromium, and checks them as the browser
// laid them out against the rows of the screen model. Saves a screenshot of
// each page; the example's is docs/english-page.png.
//
//   node check_pages.mjs VORAC VORDEC ROWS_WRITER EXAMPLES_DIR FIXTURES_DIR OUTPUT_DIR
//
// Exits 77, for CTest's skipped, when Chromium or node_modules is missing.
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { delimiter, join } from "node:path";
import { pathToFileURL } from "node:url";

const skipped = 77;
const [vorac, vordec, rowsWriter, examples, fixtures, output] = process.argv.slice(2);

function onPath(names) {
  for (const folder of (process.env.PATH ?? "").split(delimiter))
    for (const name of names) if (folder && existsSync(join(folder, name))) return join(folder, name);
  return null;
}

const chromiumPath = onPath(["chromium", "chromium-browser"]);
if (chromiumPath === null) {
  console.log("skipped: no chromium on PATH (Debian: apt-get install chromium)");
  process.exit(skipped);
}
const here = new URL(".", import.meta.url).pathname;
if (!existsSync(join(here, "node_modules", "playwright-core"))) {
  console.log(`skipped: no node_modules in ${here} (npm ci there)`);
  process.exit(skipped);
}
const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");
const axeSource = readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

let failures = 0;
function check(condition, what) {
  if (!condition) {
    failures += 1;
    console.log(`FAILED: ${what}`);
  }
}

// The compiled files and their pages, in the output folder, named there
// as a person names them on the command line.
mkdirSync(output, { recursive: true });
function run(program, args) {
  execFileSync(program, args, { cwd: output, stdio: ["ignore", "ignore", "inherit"] });
}
copyFileSync(join(examples, "english.src"), join(output, "english.src"));
run(vorac, ["english.src", "ENGLISH.LNG"]);
run(vorac, ["--code-page=437", join(fixtures, "german.src"), "GERMAN.LNG"]);
run(vorac, ["--code-page=866", join(fixtures, "russian.src"), "RUSSIAN.LNG"]);
run(vorac, [join(fixtures, "hostile.src"), "HOSTILE.LNG"]);
// The model's rows of a source reference are those of the file compiled
// from it.
const pages = [
  { name: "english", args: ["--code-page=437", "ENGLISH.LNG"] },
  { name: "german", args: ["--code-page=437", "--reference=ENGLISH.LNG", "GERMAN.LNG"] },
  { name: "russian", args: ["--code-page=866", "--reference=english.src", "RUSSIAN.LNG"],
    rows: ["--code-page=866", "--reference=ENGLISH.LNG", "RUSSIAN.LNG"] },
  { name: "hostile", args: ["HOSTILE.LNG"] },
];
for (const page of pages) {
  run(vordec, ["--html", ...page.args, `${page.name}.html`]);
  run(rowsWriter, [...(page.rows ?? page.args), `${page.name}.json`]);
}

const white = "rgb(255, 255, 255)";
const black = "rgb(0, 0, 0)";
const lightGrey = "rgb(170, 170, 170)";

// What each page holds beyond what every page must do.
const particular = {
  async english(tab) {
    const bright = await tab.$eval("#message-2 .cv", (cell) => getComputedStyle(cell).color);
    check(bright === white, `english: the bright %s is ${bright}, not white`);
  },
  async german(tab) {
    const bright = await tab.$eval("#message-2 .cv", (cell) => getComputedStyle(cell).color);
    check(bright === white, `german: the bright %s is ${bright}, not white`);
    const reversed = await tab.$eval("#message-5 .b7", (cell) => {
      const style = getComputedStyle(cell);
      return [style.color, style.backgroundColor];
    });
    check(reversed[0] === black && reversed[1] === lightGrey,
      `german: the reversed cell is ${reversed}, not black on light grey`);
    const findings = await tab.$$eval("#findings + ul li", (items) => items.map((item) => item.innerText));
    check(findings.some((text) => text.startsWith("Message 2: leaves bright foreground on")),
      `german: no finding of the bright foreground left on in ${JSON.stringify(findings)}`);
    check(findings.some((text) => text === "Message 3: line 1 is 83 columns wide; the screen has 80"),
      `german: no finding of the line too wide in ${JSON.stringify(findings)}`);
  },
  async russian(tab) {
    const text = await tab.$eval("#message-1", (screen) => screen.innerText);
    check(text === "Нет несущей", `russian: message 1 shows ${JSON.stringify(text)}`);
    const product = await tab.$eval("#product-17", (screen) => screen.innerText);
    check(product === "Телебит", `russian: product 17 shows ${JSON.stringify(product)}`);
  },
  async hostile(tab) {
    const texts = await tab.$$eval("pre.screen", (screens) => screens.map((screen) => screen.innerText));
    check(texts.includes("<script>window.ran = 1</script>"), "hostile: the script is not shown as text");
    check(texts.includes("\"quoted\" 'single' &amp; &lt;b&gt;\u00a0"), "hostile: the quotes and entities are not shown as written");
    const blink = await tab.$eval("#message-4 .k", (cell) => getComputedStyle(cell).animationName);
    check(blink === "blink", `hostile: the blinking text has the animation ${blink}`);
    await tab.emulateMedia({ reducedMotion: "reduce" });
    const still = await tab.$eval("#message-4 .k", (cell) => getComputedStyle(cell).animationName);
    check(still === "none", `hostile: the blinking text still has the animation ${still} under reduced motion`);
    await tab.emulateMedia({ reducedMotion: "no-preference" });
  },
};

const browser = await chromium.launch({
  executablePath: chromiumPath,
  // Chromium's sandbox cannot run as root; playwright then gives --no-sandbox itself.
  chromiumSandbox: process.getuid() !== 0,
});
try {
  for (const page of pages) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const tab = await context.newPage();
    const url = pathToFileURL(join(output, `${page.name}.html`)).href;
    const requests = [];
    const messages = [];
    tab.on("request", (request) => { if (request.url() !== url) requests.push(request.url()); });
    tab.on("console", (message) => messages.push(message.text()));
    tab.on("pageerror", (error) => messages.push(String(error)));
    await tab.goto(url, { waitUntil: "load" });

    check(requests.length === 0, `${page.name}: requests made: ${requests.join(" ")}`);
    check(messages.length === 0, `${page.name}: the console says: ${messages.join(" | ")}`);
    const scripts = await tab.evaluate(() => ({
      ran: window.ran,
      scripts: document.scripts.length,
      handlers: [...document.querySelectorAll("*")].filter((element) =>
        [...element.attributes].some((attribute) => attribute.name.startsWith("on"))).length,
    }));
    check(scripts.ran === undefined && scripts.scripts === 0 && scripts.handlers === 0,
      `${page.name}: a script ran or stands in the page: ${JSON.stringify(scripts)}`);

    // Every screen's text is the model's rows, and every screen is one of the model's.
    const rows = JSON.parse(readFileSync(join(output, `${page.name}.json`), "utf8"));
    const shown = await tab.$$eval("pre.screen", (screens) =>
      Object.fromEntries(screens.map((screen) => [screen.id, screen.innerText])));
    check(JSON.stringify(Object.keys(shown).sort()) === JSON.stringify(Object.keys(rows).sort()),
      `${page.name}: the screens are ${Object.keys(shown)}, the model's ${Object.keys(rows)}`);
    for (const [id, expected] of Object.entries(rows))
      check(shown[id] === expected.join("\n"),
        `${page.name}: #${id} shows ${JSON.stringify(shown[id])}, the model ${JSON.stringify(expected)}`);

    // Every link of the findings and of the list of messages reaches its screen.
    const links = await tab.$$eval("a[href^='#']", (anchors) => anchors.map((anchor) => anchor.getAttribute("href")));
    check(links.length > 0, `${page.name}: no links`);
    for (const link of links) {
      await tab.click(`a[href='${link}']`);
      const reached = await tab.evaluate((id) => {
        const target = document.getElementById(id);
        if (target === null || !target.classList.contains("screen")) return "no screen";
        const top = target.getBoundingClientRect().top;
        return location.hash === `#${id}` && top >= -1 && top < innerHeight ? "reached" : `at ${top}`;
      }, link.slice(1));
      check(reached === "reached", `${page.name}: the link ${link} leads to ${reached}`);
    }

    const widths = await tab.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    check(widths[0] <= widths[1], `${page.name}: ${widths[0]} pixels wide in a window of ${widths[1]}`);

    await particular[page.name](tab);

    // Quorvane's own colours inside the screens are what they are.
    await tab.evaluate(axeSource);
    const violations = await tab.evaluate(async () => {
      const results = await window.axe.run(document);
      return results.violations.flatMap((violation) => violation.nodes
        .filter((node) => violation.id !== "color-contrast" ||
          document.querySelector(node.target[0])?.closest(".screen") === null)
        .map((node) => `${violation.id} at ${node.target.join(" ")}: ${violation.help}`));
    });
    check(violations.length === 0, `${page.name}: axe finds ${violations.join("; ")}`);

    await tab.screenshot({ path: join(output, `${page.name}.png`), fullPage: true });
    await context.close();
  }
} finally {
  await browser.close();
}
console.log(failures === 0 ? `${pages.length} pages checked in ${chromiumPath}` : `${failures} checks failed`);
process.exit(failures === 0 ? 0 : 1);
