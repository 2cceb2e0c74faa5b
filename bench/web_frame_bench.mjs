// The page's frame on SwiftShader beside the desktop build's on llvmpipe,
// measured in one run, and the page's first frame after load.
//
//   node bench/web_frame_bench.mjs [SECONDS]
//
// Needs build/velquist (the linux preset), build-web/page (the web preset),
// tests/web's npm package (npm ci --prefix tests/web), Xvfb and chromium.
// Both draw the watch as it starts (dial, case, crystal, lit, swaying) at
// the same size, with the frame pacing off: the desktop build on a virtual
// display of its own (WIN32_LAYER_PACING=0, frames counted from the layer's
// WIN32_LAYER_REPORT lines), the page in headless Chromium with WebGL 2 on
// SwiftShader (pacing=0), once as the loop runs, once with each frame read
// back (one pixel of the canvas), so that its drawing is finished before the
// next frame starts, as llvmpipe's swap finishes it.
import {execFileSync, spawn} from 'node:child_process';
import {createReadStream, existsSync} from 'node:fs';
import {createServer} from 'node:http';
import {dirname, extname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from '../tests/web/node_modules/playwright-core/index.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const seconds = Number(process.argv[2] || 8);
const sleep = ms => new Promise(done => setTimeout(done, ms));

// Frames per second of the desktop build after a second of warming up.
async function desktopFramesPerSecond() {
  const [display, serverPid] = execFileSync(join(root, 'scripts/start_xvfb.sh'),
                                            ['-screen', '0', '1024x768x24'], {encoding: 'utf8'})
                                   .trim().split(/\s+/);
  const program = spawn(join(root, 'build/velquist'), [], {
    env: {...process.env, DISPLAY: ':' + display, WIN32_LAYER_PACING: '0', WIN32_LAYER_REPORT: '1'},
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const counts = [];  // [ms since start, frames swapped]
  const start = Date.now();
  let text = '';
  program.stderr.on('data', chunk => {
    text += chunk;
    for (const match of text.matchAll(/(\d+) frames swapped\n/g)) counts.push([Date.now() - start, Number(match[1])]);
    text = text.slice(text.lastIndexOf('\n') + 1);
  });
  await sleep((seconds + 2) * 1000);
  program.kill('SIGTERM');
  await new Promise(done => program.on('exit', done));
  process.kill(Number(serverPid), 'SIGTERM');
  const late = counts.filter(([ms]) => ms >= 1500);
  const [first, last] = [late[0], late[late.length - 1]];
  return (last[1] - first[1]) / ((last[0] - first[0]) / 1000);
}

// Frames per second of a fresh page with the pacing off, after a second and
// a half of warming up; with readBack, each frame shown reads one pixel
// back, which waits for its drawing in the GPU process.
async function unpacedFramesPerSecond(browser, base, readBack) {
  const page = await browser.newPage({viewport: {width: 840, height: 700}});
  if (readBack) {
    await page.addInitScript(() => {
      let swaps = 0;
      const pixel = new Uint8Array(4);
      Object.defineProperty(window, 'Module', {
        configurable: true,
        set(value) {
          Object.defineProperty(value, 'swaps', {
            configurable: true,
            get: () => swaps,
            set(count) {
              const gl = document.getElementById('canvas').getContext('webgl2');
              if (gl) gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
              swaps = count;
            },
          });
          Object.defineProperty(window, 'Module', {value, writable: true, configurable: true});
        },
        get: () => undefined,
      });
    });
  }
  await page.goto(base + '?pacing=0');
  await page.waitForFunction(() => window.Module && Module.swaps > 0);
  await sleep(1500);
  const [swaps0, time0] = await page.evaluate(() => [Module.swaps, performance.now()]);
  await sleep(seconds * 1000);
  const [swaps1, time1] = await page.evaluate(() => [Module.swaps, performance.now()]);
  await page.close();
  return (swaps1 - swaps0) / ((time1 - time0) / 1000);
}

// The page: frames per second unpaced, and the first frame's time after the
// page's start, of a fresh page each.
async function pageFigures() {
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
  const folder = join(root, 'build-web/page');
  const server = createServer((request, response) => {
    const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1);
    if (!types[extname(name)] || !existsSync(join(folder, name))) return response.writeHead(404).end();
    response.writeHead(200, {'Content-Type': types[extname(name)]});
    createReadStream(join(folder, name)).pipe(response);
  });
  await new Promise(ready => server.listen(0, '127.0.0.1', ready));
  const base = `http://127.0.0.1:${server.address().port}/velquist.html`;
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim(),
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const firstFrames = [];
  for (let run = 0; run < 5; run++) {
    const page = await browser.newPage({viewport: {width: 840, height: 700}});
    await page.goto(base);
    await page.waitForFunction(() => window.Module && Module.firstFrameMs > 0);
    firstFrames.push(await page.evaluate(() => Module.firstFrameMs));
    await page.close();
  }
  const framesPerSecond = await unpacedFramesPerSecond(browser, base, false);
  const readBackFramesPerSecond = await unpacedFramesPerSecond(browser, base, true);
  await browser.close();
  server.close();
  return {framesPerSecond, readBackFramesPerSecond, firstFrames};
}

const desktop = await desktopFramesPerSecond();
const page = await pageFigures();
const ms = fps => (1000 / fps).toFixed(2);
console.log(`desktop build, llvmpipe:  ${desktop.toFixed(0)} frames/s, ${ms(desktop)} ms a frame`);
console.log(`page, SwiftShader:        ${page.framesPerSecond.toFixed(0)} frames/s, ` +
            `${ms(page.framesPerSecond)} ms a frame`);
console.log(`page's frame / desktop's: ${(desktop / page.framesPerSecond).toFixed(2)}`);
console.log(`page, each frame read back: ${page.readBackFramesPerSecond.toFixed(0)} frames/s, ` +
            `${ms(page.readBackFramesPerSecond)} ms a frame ` +
            `(${(desktop / page.readBackFramesPerSecond).toFixed(2)} x the desktop's)`);
console.log(`page's first frame after its start: ${page.firstFrames.map(t => t.toFixed(0)).join(', ')} ms`);
