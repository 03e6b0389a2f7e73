// Drives the web terminal's page in Debian's Chromium (headless, through
// playwright-core from web/node_modules; no browser is downloaded) and
// prints what its terminal shows, for the slow tests to compare with the
// door's own console model.
//
//   node host/testing/web_check.mjs --url http://127.0.0.1:PORT/ --steps JSON
//       [--chromium /usr/bin/chromium] [--timeout-ms 20000] [--viewport 1024x768]
//       [--screenshot FILE] [--webgl off]
//
// JSON is a list of steps, run in order ("@FILE" reads it from a file):
//   {"status": "connected"}   wait for the page's status (connecting,
//                             connected, reconnecting, ended)
//   {"wait": "text"}          wait for the text anywhere on the screen
//   {"type": "NEW\r"}         type through the page's keyboard input, as a
//                             person does; "\r" presses Enter
//   {"reload": true}          reload the page (its tab keeps the call's token)
//   {"quiet": MS}             wait until the screen has not changed for MS
//   {"search": N, "menu": "Your choice,"}
//                             N forest searches: at the menu (its prompt on
//                             the cursor's row) press S, then answer
//                             whatever the event asks (y, n, 1, 2 in turn,
//                             never Enter) until the menu asks again
//   {"answer": "Your choice,"}  only the answering part, for a search begun
//                             by hand
//   {"finish": true}          press Enter at every pause until the call ends
//   {"signal": FILE}          create FILE (a test waits for it)
//   {"until": FILE}           wait until FILE exists (the test's go-ahead)
//   {"dump": "label"}         print the screen as one line of JSON:
//     {"label", "status", "renderer", "bbs", "title", "font_size",
//      "rows": [80-character strings],
//      "fg": [[palette index per cell]], "bg": [[...]]}
//   A cell's colours are numbered as the PC's text attribute does (1 blue,
//   4 red, 14 yellow): bold lifts colours 0-7 to 8-15, inverse swaps, the
//   default colours are 7 on 0; -1 is a colour outside the sixteen. A
//   blank's foreground, which nobody sees, is given as 7.
// Exits 0 when every step passed; else 1, naming the step and what the
// screen showed then.
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const { chromium } = require('playwright-core');

function parseArgs(argv) {
  const args = {
    chromium: '/usr/bin/chromium', timeoutMs: 20000, viewport: '1024x768', steps: '[]',
    webgl: 'on',
  };
  const names = {'--url': 'url', '--steps': 'steps', '--chromium': 'chromium',
                 '--timeout-ms': 'timeoutMs', '--viewport': 'viewport', '--screenshot': 'screenshot',
                 '--webgl': 'webgl'};
  for (let i = 2; i < argv.length; i += 2) {
    const name = names[argv[i]];
    if (!name || i + 1 >= argv.length) throw new Error(`unknown or incomplete option: ${argv[i]}`);
    args[name] = argv[i + 1];
  }
  if (!args.url) throw new Error('--url is needed');
  const text = args.steps.startsWith('@') ? readFileSync(args.steps.slice(1), 'utf8') : args.steps;
  args.steps = JSON.parse(text);
  args.timeoutMs = Number(args.timeoutMs);
  const [w, h] = args.viewport.split('x').map(Number);
  args.viewport = {width: w, height: h};
  return args;
}

// Runs in the page: the terminal's visible screen, cell by cell.
function readScreen() {
  const g = window.glombery;
  const term = g.term;
  const buf = term.buffer.active;
  const colour = (cell, fg) => {
    const isDefault = fg ? cell.isFgDefault() : cell.isBgDefault();
    const isPalette = fg ? cell.isFgPalette() : cell.isBgPalette();
    if (isDefault) return fg ? 7 : 0;
    if (!isPalette) return -1;
    const c = fg ? cell.getFgColor() : cell.getBgColor();
    return c < 16 ? c : -1;
  };
  // ANSI numbers its colours red first, the PC blue first.
  const ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7];
  const pc = (c) => (c < 0 ? c : (c & 8) | ANSI_TO_PC[c & 7]);
  const rows = [], fgs = [], bgs = [];
  for (let y = 0; y < term.rows; y++) {
    const line = buf.getLine(buf.viewportY + y);
    let text = '';
    const fg = [], bg = [];
    for (let x = 0; x < term.cols; x++) {
      const cell = line && line.getCell(x);
      if (!cell) { text += ' '; fg.push(7); bg.push(0); continue; }
      text += cell.getChars() || ' ';
      let f = colour(cell, true), b = colour(cell, false);
      if (cell.isBold() && f >= 0 && f < 8) f += 8;
      // Nobody sees a blank's foreground: it is given as the default.
      if ((cell.getChars() || ' ') === ' ' && !cell.isInverse()) f = 7;
      if (cell.isInverse()) [f, b] = [b, f];
      fg.push(pc(f));
      bg.push(pc(b));
    }
    rows.push(text);
    fgs.push(fg);
    bgs.push(bg);
  }
  return {
    status: g.status(), renderer: g.renderer(), bbs: document.getElementById('bbs').textContent,
    title: document.title, font_size: term.options.fontSize, rows, fg: fgs, bg: bgs,
  };
}

async function screenText(page) {
  try {
    return (await page.evaluate(readScreen)).rows.join('\n');
  } catch (e) {
    return `(no screen: ${e.message})`;
  }
}

async function typeKeys(page, keys) {
  await page.locator('.xterm-helper-textarea').focus();
  const parts = keys.split('\r');
  for (let i = 0; i < parts.length; i++) {
    if (parts[i]) await page.keyboard.type(parts[i]);
    if (i + 1 < parts.length) await page.keyboard.press('Enter');
  }
}

// The text of the row the cursor is on.
async function cursorRow(page) {
  return page.evaluate(() => {
    const buf = window.glombery.term.buffer.active;
    const line = buf.getLine(buf.viewportY + buf.cursorY);
    return line ? line.translateToString(true) : '';
  });
}

async function waitQuiet(page, ms, timeout) {
  const end = Date.now() + timeout;
  let last = await screenText(page), since = Date.now();
  while (Date.now() < end) {
    await page.waitForTimeout(50);
    const now = await screenText(page);
    if (now !== last) {
      last = now;
      since = Date.now();
    } else if (Date.now() - since >= ms) {
      return;
    }
  }
  throw new Error(`the screen did not settle for ${ms} ms`);
}

// Longer than the longest pause the door makes in a scene (1 s).
const QUIET_MS = 1500;
const ANSWERS = ['y', 'n', '1', '2'];

async function answerUntilMenu(page, menu, timeout) {
  for (let i = 0; i < 40; i++) {
    await waitQuiet(page, QUIET_MS, timeout);
    if ((await cursorRow(page)).includes(menu)) return;
    await typeKeys(page, ANSWERS[i % ANSWERS.length]);
  }
  throw new Error('the forest menu did not come back');
}

async function search(page, count, menu, timeout) {
  for (let i = 0; i < count; i++) {
    await waitQuiet(page, QUIET_MS, timeout);
    if (!(await cursorRow(page)).includes(menu)) throw new Error(`search ${i + 1}: not at the menu`);
    await typeKeys(page, 's');
    await answerUntilMenu(page, menu, timeout);
  }
}

async function runStep(page, step, timeout) {
  if ('status' in step) {
    await page.waitForFunction((s) => window.glombery && window.glombery.status() === s,
                               step.status, {timeout});
  } else if ('wait' in step) {
    await page.waitForFunction((t) => {
      if (!window.glombery) return false;
      const buf = window.glombery.term.buffer.active;
      let all = '';
      for (let y = 0; y < window.glombery.term.rows; y++) {
        const line = buf.getLine(buf.viewportY + y);
        all += (line ? line.translateToString(true) : '') + '\n';
      }
      return all.includes(t);
    }, step.wait, {timeout, polling: 50});
  } else if ('type' in step) {
    await typeKeys(page, step.type);
  } else if ('quiet' in step) {
    await waitQuiet(page, step.quiet, timeout);
  } else if ('search' in step) {
    await search(page, step.search, step.menu || 'Your choice,', timeout);
  } else if ('answer' in step) {
    await answerUntilMenu(page, step.answer, timeout);
  } else if ('finish' in step) {
    for (let i = 0; i < 20; i++) {
      if (await page.evaluate(() => window.glombery.status()) === 'ended') return;
      await waitQuiet(page, QUIET_MS, timeout);
      if (await page.evaluate(() => window.glombery.status()) === 'ended') return;
      await typeKeys(page, '\r');
    }
    throw new Error('the call did not end');
  } else if ('signal' in step) {
    writeFileSync(step.signal, '');
  } else if ('until' in step) {
    const end = Date.now() + timeout;
    while (!existsSync(step.until)) {
      if (Date.now() > end) throw new Error(`${step.until} never came`);
      await page.waitForTimeout(20);
    }
  } else if ('reload' in step) {
    await page.reload({waitUntil: 'load', timeout});
  } else if ('dump' in step) {
    const screen = await page.evaluate(readScreen);
    console.log(JSON.stringify({label: step.dump, ...screen}));
  } else {
    throw new Error(`unknown step ${JSON.stringify(step)}`);
  }
}

async function main() {
  const args = parseArgs(process.argv);
  const profile = mkdtempSync(join(tmpdir(), 'glombery-chromium-'));
  // A fresh profile each run: nothing carried over from another run.
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: args.chromium,
    headless: true,
    viewport: args.viewport,
    // No GPU here: WebGL comes from SwiftShader, Chromium's software one,
    // or is switched off to try the page's fallback.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           ...(args.webgl === 'off' ? ['--disable-webgl', '--disable-webgl2']
                                    : ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'])],
  });
  let failed = null;
  const problems = [];
  try {
    const page = context.pages()[0] || await context.newPage();
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    await page.goto(args.url, {waitUntil: 'load', timeout: args.timeoutMs});
    for (const [i, step] of args.steps.entries()) {
      try {
        await runStep(page, step, args.timeoutMs);
      } catch (e) {
        failed = `step ${i} ${JSON.stringify(step)}: ${e.message.split('\n')[0]}\n` +
                 `screen:\n${await screenText(page)}`;
        break;
      }
    }
    if (args.screenshot) await page.screenshot({path: args.screenshot});
  } finally {
    await context.close();
    rmSync(profile, {recursive: true, force: true});
  }
  for (const p of problems) console.error(p);
  if (failed) {
    console.error(failed);
    process.exit(1);
  }
}

main().catch((e) => { console.error(e.stack || String(e)); process.exit(1); });
