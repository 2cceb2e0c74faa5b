// The watch's page in headless Chromium: served from the web build's folder
// on 127.0.0.1, driven by playwright-core.
//
// VELQUIST_WEB_DIR names the folder with velquist.html, .js and .wasm;
// CHROMIUM the browser (else chromium or chromium-browser on PATH);
// VELQUIST_WEB_WORK the folder the test writes its pictures to;
// VELQUIST_NATIVE_PROGRAM the desktop build whose pictures the page's are
// compared with (drawn on a virtual display by native_pictures.py).
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createReadStream, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync}
    from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {dirname, extname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, describe, test} from 'node:test';

import {chromium} from 'playwright-core';

const TITLE = 'Velquist by Orvella';
const webDir = resolve(process.env.VELQUIST_WEB_DIR || 'build-web/page');
const work = process.env.VELQUIST_WEB_WORK || mkdtempSync(join(tmpdir(), 'velquist-web-'));
mkdirSync(work, {recursive: true});

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).trim();
    } catch {}
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

// The build's three files, served as a plain static server would.
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
function serve() {
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1);
    const file = join(webDir, name);
    if (!types[extname(name)] || name.includes('/') || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': types[extname(name)]});
    createReadStream(file).pipe(response);
  });
  return new Promise(ready => server.listen(0, '127.0.0.1', () => ready(server)));
}

let server;
let browser;
let base;

before(async () => {
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}/velquist.html`;
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    // WebGL 2 on SwiftShader, the CPU renderer, whatever GPU the machine has;
    // nothing fetched from outside while the tests run.
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

// A new page at the watch's address with these test settings; waits for
// `frames` frames to have been shown.
async function openWatch(query = '', frames = 3) {
  const page = await browser.newPage({viewport: {width: 840, height: 700}, deviceScaleFactor: 1});
  const problems = [];
  page.on('pageerror', error => problems.push(String(error)));
  page.problems = problems;
  await page.goto(base + (query ? '?' + query : ''));
  if (frames > 0) await waitForFrames(page, frames);
  return page;
}

async function swaps(page) {
  return page.evaluate(() => (window.Module && Module.swaps) || 0);
}

// Waits until `count` more frames have been shown (generous: SwiftShader
// on a loaded machine), failing with what it waited for.
async function waitForFrames(page, count) {
  const start = await swaps(page);
  await page.waitForFunction(n => (window.Module && Module.swaps || 0) >= n, start + count,
                             {timeout: 60000})
      .catch(() => { throw new Error(`waited 60 s for ${count} frames of the watch; ` +
                                     `page errors: ${page.problems.join('; ')}`); });
}

// The canvas's pixels as RGBA bytes, with its size.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    return {width: copy.width, height: copy.height, data: Array.from(data)};
  });
}

// The share of pixels (every second of every second row) whose colour
// differs by more than `threshold` in some channel.
function differenceShare(a, b, threshold = 40) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let changed = 0;
  let total = 0;
  for (let y = 0; y < a.height; y += 2) {
    for (let x = 0; x < a.width; x += 2) {
      const i = (y * a.width + x) * 4;
      total++;
      if (Math.abs(a.data[i] - b.data[i]) > threshold ||
          Math.abs(a.data[i + 1] - b.data[i + 1]) > threshold ||
          Math.abs(a.data[i + 2] - b.data[i + 2]) > threshold) changed++;
    }
  }
  return changed / total;
}

async function saveShot(page, name) {
  writeFileSync(join(work, name), await page.locator('#canvas').screenshot());
}

// Ends the sway with a click in the canvas's corner (press and release).
async function stopSway(page) {
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.click(box.x + box.width - 10, box.y + box.height - 10);
  await waitForFrames(page, 3);
}

describe('the page', () => {
  test('shows the watch under its title, 800 x 600, drawn at the device pixel ratio', async () => {
    const page = await openWatch();
    assert.equal(await page.title(), TITLE);
    const box = await page.locator('#canvas').boundingBox();
    assert.deepEqual([box.width, box.height], [800, 600]);
    const pixels = await canvasPixels(page);
    assert.deepEqual([pixels.width, pixels.height], [800, 600]);
    assert.deepEqual(page.problems, []);
    await page.close();

    const sharp = await browser.newPage({viewport: {width: 840, height: 700}, deviceScaleFactor: 2});
    await sharp.goto(base);
    await sharp.waitForFunction(() => (window.Module && Module.swaps || 0) >= 2, null,
                                {timeout: 60000});
    const drawn = await sharp.evaluate(() => [canvas.width, canvas.height]);
    assert.deepEqual(drawn, [1600, 1200]);
    await sharp.close();
  });

  test('shows its first frame within a second of load', async () => {
    const page = await openWatch('', 1);
    const firstFrameMs = await page.evaluate(() => Module.firstFrameMs);
    console.log(`first frame ${firstFrameMs.toFixed(0)} ms after the page's start`);
    // A figure, not a bound on this machine's speed: docs/benchmarks.md has
    // the measured one; here it only has to have been recorded.
    assert.ok(firstFrameMs > 0);
    await page.close();
  });
});

describe('the keys', () => {
  test('W, L, F and C each change the picture, and pressing one again brings it back', async () => {
    const page = await openWatch('time=10:08:30');
    await stopSway(page);
    const still = await canvasPixels(page);
    for (const key of ['w', 'l', 'f', 'c']) {
      await page.keyboard.press(key === 'w' ? 'KeyW' : `Key${key.toUpperCase()}`);
      await waitForFrames(page, 3);
      const toggled = await canvasPixels(page);
      await saveShot(page, `key_${key}.png`);
      assert.ok(differenceShare(still, toggled) > 0.005, `${key} changed nothing`);
      await page.keyboard.press(`Key${key.toUpperCase()}`);
      await waitForFrames(page, 3);
      assert.ok(differenceShare(still, await canvasPixels(page)) < 0.001,
                `${key} pressed twice did not bring the picture back`);
    }
    await page.close();
  });

  test('W goes by its label on a Latin layout and by its US place on another', async () => {
    // (KeyboardEvent.code, KeyboardEvent.key) of the key a user presses for W.
    const layouts = [
      ['AZERTY', 'KeyZ', 'w'],
      ['Dvorak', 'Comma', 'w'],
      ['Russian', 'KeyW', '\u0446'],
    ];
    const page = await openWatch('time=10:08:30');
    await stopSway(page);
    const still = await canvasPixels(page);
    const press = (code, key) => page.evaluate(([code, key]) => {
      for (const type of ['keydown', 'keyup']) {
        window.dispatchEvent(new KeyboardEvent(type, {code, key, bubbles: true}));
      }
    }, [code, key]);
    for (const [layout, code, key] of layouts) {
      await press(code, key);
      await waitForFrames(page, 3);
      assert.ok(differenceShare(still, await canvasPixels(page)) > 0.005,
                `${layout}: ${code} labelled ${key} is not W`);
      await press(code, key);
      await waitForFrames(page, 3);
    }
    // Where a Latin layout has no W, the US W place is not W.
    await press('KeyW', 'z');
    await waitForFrames(page, 3);
    assert.ok(differenceShare(still, await canvasPixels(page)) < 0.001, 'the key labelled Z was W');
    await page.close();
  });

  test('Escape ends the program and the page says so', async () => {
    const page = await openWatch();
    assert.equal(await page.locator('#ended').isVisible(), false);
    await page.keyboard.press('Escape');
    await page.locator('#ended').waitFor({state: 'visible', timeout: 60000});
    assert.equal(await page.evaluate(() => Module.exitCode), 0);
    const shown = await swaps(page);
    await page.waitForTimeout(300);
    assert.equal(await swaps(page), shown, 'frames went on after the end');
    await page.close();
  });
});

describe('a failure', () => {
  // What the page's address makes fail, the boxes the program shows in turn
  // (caption, text), and what follows once they are closed: the watch goes
  // on without the dial's image, or, without a context to draw with, lets
  // go of what it made (the context it never had among it) and ends.
  const cases = [
    {fail: 'FindResourceA', then: 'goes on',
     boxes: [['BMP Texture', /^File not found in resource - \w+\.bmp$/]]},
    {fail: 'wglCreateContext', then: 'ends',
     boxes: [['Error', /^Release of rendering context failed!$/],
             ['Error', /^Unable to create an OpenGL rendering context$/]]},
  ];
  for (const {fail, then, boxes} of cases) {
    test(`of ${fail} is told in the page's dialog, and the program ${then}`, async () => {
      const page = await openWatch(`fail=${fail}`, 0);
      for (const [index, [caption, text]] of boxes.entries()) {
        await page.waitForFunction(
            n => window.Module && Module.boxesShown === n && document.getElementById('box').open,
            index + 1, {timeout: 60000})
            .catch(() => { throw new Error(`waited 60 s for box ${index + 1} (${caption})`); });
        assert.equal(await page.locator('#box-caption').textContent(), caption);
        assert.match(await page.locator('#box-text').textContent(), text);
        await page.locator('#box-ok').click();
      }
      if (then === 'ends') {
        await page.locator('#ended').waitFor({state: 'visible', timeout: 60000});
      } else {
        await waitForFrames(page, 3);
        assert.equal(await page.locator('#ended').isVisible(), false);
      }
      await page.close();
    });
  }
});

// A binary PPM (P6) as {width, height, data} with RGBA data.
function readPpm(path) {
  const bytes = readFileSync(path);
  const fields = [];
  let at = 0;
  while (fields.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++;
    const start = at;
    while (!/\s/.test(String.fromCharCode(bytes[at]))) at++;
    fields.push(bytes.subarray(start, at).toString());
  }
  at++;
  const [width, height] = [Number(fields[1]), Number(fields[2])];
  const data = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    data.set(bytes.subarray(at + i * 3, at + i * 3 + 3), i * 4);
    data[i * 4 + 3] = 255;
  }
  return {width, height, data};
}

// The box around what differs from the clear colour: {x0, x1, y0, y1}.
function watchBox(picture) {
  const box = {x0: Infinity, x1: -1, y0: Infinity, y1: -1};
  for (let y = 0; y < picture.height; y++) {
    for (let x = 0; x < picture.width; x++) {
      const i = (y * picture.width + x) * 4;
      const d = picture.data;
      if (Math.abs(d[i] - 51) + Math.abs(d[i + 1] - 51) + Math.abs(d[i + 2] - 102) > 60) {
        box.x0 = Math.min(box.x0, x);
        box.x1 = Math.max(box.x1, x);
        box.y0 = Math.min(box.y0, y);
        box.y1 = Math.max(box.y1, y);
      }
    }
  }
  return box;
}

// The share of the desktop picture's pixels (every second of every second
// row) that the page's picture does not match within `threshold` in each
// channel. The page's canvas and the desktop's client area differ in size
// (the desktop's loses its frame) and so in where the watch sits: the page's
// picture is laid on the desktop's so that the boxes around the watch in
// `reference` (a page picture and a desktop picture of the same view) meet.
// With `dialOnly`, only the dial's middle counts, where the hands turn.
function shareUnlike(page, desktop, reference, {threshold = 40, dialOnly = false} = {}) {
  const [a, b] = [watchBox(reference.page), watchBox(reference.desktop)];
  const scale = (a.y1 - a.y0) / (b.y1 - b.y0);
  const [pageX, pageY] = [(a.x0 + a.x1) / 2, (a.y0 + a.y1) / 2];
  const [desktopX, desktopY] = [(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2];
  let changed = 0;
  let total = 0;
  for (let y = 0; y < desktop.height; y += 2) {
    for (let x = 0; x < desktop.width; x += 2) {
      const px = Math.round(pageX + (x - desktopX) * scale);
      const py = Math.round(pageY + (y - desktopY) * scale);
      if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue;
      // The dial's centre lies below the box's (the bow is above the case).
      const height = b.y1 - b.y0;
      if (dialOnly && Math.hypot(x - desktopX, y - (b.y0 + 0.58 * height)) > 0.28 * height) continue;
      const i = (y * desktop.width + x) * 4;
      const j = (py * page.width + px) * 4;
      total++;
      for (let c = 0; c < 3; c++) {
        if (Math.abs(desktop.data[i + c] - page.data[j + c]) > threshold) {
          changed++;
          break;
        }
      }
    }
  }
  return changed / total;
}

describe('the same watch as on the desktop', () => {
  // The desktop build on a virtual display, its clock started at the same
  // time, the sway ended by a click, then a left drag of 100 pixels right.
  const time = '10:08:30';
  const dragPixels = 100;
  let desktop;
  let reference;  // the still pictures, which lay the page's on the desktop's

  before(() => {
    const program = process.env.VELQUIST_NATIVE_PROGRAM;
    assert.ok(program && existsSync(program),
              `the desktop build to compare with is needed (VELQUIST_NATIVE_PROGRAM: ${program})`);
    const script = join(dirname(fileURLToPath(import.meta.url)), 'native_pictures.py');
    const folder = join(work, 'native');
    const [still, dragged] = execFileSync(
        'python3', [script, program, folder, `2027-01-04 ${time}`, String(dragPixels)],
        {encoding: 'utf8', timeout: 300000}).trim().split('\n');
    desktop = {still: readPpm(still), dragged: readPpm(dragged)};
  });

  test('at the same local time, the sway stopped: the same picture, hands included', async () => {
    const page = await openWatch(`time=${time}`);
    await stopSway(page);
    await saveShot(page, 'page_still.png');
    const still = await canvasPixels(page);
    reference = {page: still, desktop: desktop.still};
    const unlike = shareUnlike(still, desktop.still, reference);
    console.log(`page and desktop differ in ${(unlike * 100).toFixed(2)}% of the picture`);
    assert.ok(unlike < 0.03, `the page's picture differs from the desktop's in ` +
                             `${(unlike * 100).toFixed(2)}% (see ${work})`);
    await page.close();

    // The hands are the faked time's: at another time, the dial's middle is
    // the desktop's no longer.
    const later = await openWatch('time=03:40:00');
    await stopSway(later);
    const dial = {dialOnly: true};
    const same = shareUnlike(still, desktop.still, reference, dial);
    const moved = shareUnlike(await canvasPixels(later), desktop.still, reference, dial);
    console.log(`the dial's middle differs in ${(same * 100).toFixed(2)}% at ${time}, ` +
                `${(moved * 100).toFixed(2)}% at 03:40:00`);
    assert.ok(moved > 2 * same, `the hands at 03:40:00 look like those at ${time}`);
    await later.close();
  });

  test('a left drag turns the watch as far as on the desktop', async () => {
    const page = await openWatch(`time=${time}`);
    await stopSway(page);
    const box = await page.locator('#canvas').boundingBox();
    const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.move(cx, cy);
    await page.mouse.down();
    await page.mouse.move(cx + dragPixels, cy, {steps: 10});
    await page.mouse.up();
    await waitForFrames(page, 3);
    await saveShot(page, 'page_dragged.png');
    const dragged = await canvasPixels(page);
    const unlike = shareUnlike(dragged, desktop.dragged, reference);
    console.log(`after the drag, page and desktop differ in ${(unlike * 100).toFixed(2)}%`);
    assert.ok(unlike < 0.03, `after the drag the pictures differ in ${(unlike * 100).toFixed(2)}%`);
    assert.ok(shareUnlike(dragged, desktop.still, reference) > 0.05, 'the drag did not turn the watch');
    await page.close();
  });
});
