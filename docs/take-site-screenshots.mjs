// Pictures of a published site for the user guide: the index and a page, from the VB6 fixture
// project, rendered in headless Chromium. Usage: node docs/take-site-screenshots.mjs <build folder>
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const docs = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(docs);
const require = createRequire(path.join(root, 'tests', 'browser', 'package.json'));
const { chromium } = require('playwright-core');
const build = process.argv[2] || 'build';
const chromiumPath = process.env.CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();

const site = fs.mkdtempSync(path.join(os.tmpdir(), 'codetint-site-shots-'));
try {
  execFileSync(path.join(build, 'bin', 'codetint'),
    ['--site', site, path.join(root, 'tests', 'fixtures', 'projects', 'vb6', 'Project1.vbp')], { stdio: 'inherit' });
  const browser = await chromium.launch({ executablePath: chromiumPath,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking'] });
  const page = await browser.newPage({ viewport: { width: 900, height: 620 } });
  await page.goto('file://' + path.join(site, 'index.html'));
  await page.fill('#filter', 'log');
  await page.screenshot({ path: path.join(docs, 'site-index.png') });
  await page.goto('file://' + path.join(site, 'Forms', 'Main.frm.html') + '#L18');
  await page.screenshot({ path: path.join(docs, 'site-page.png') });
  await browser.close();
  console.log(`Wrote ${docs}/site-index.png and ${docs}/site-page.png`);
} finally {
  fs.rmSync(site, { recursive: true, force: true });
}
