// A picture of a document as a browser shows it, for the user guide: docs/Sample.bas converted by
// "HTML Document.vbs" with line numbers and separators, rendered by headless Chromium.
// Usage: node docs/take-document-screenshot.mjs <bin folder>
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const docs = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(docs, '..', 'tests', 'browser', 'package.json'));
const { chromium } = require('playwright-core');

const binDir = process.argv[2];
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'codetint-shot-'));
const page = path.join(work, 'Sample.htm');
execFileSync(path.join(binDir, 'codetint'), ['-s', 'HTML Document.vbs', '--line-numbers', '--separator', '--font', 'DejaVu Sans Mono',
  '-o', page, path.join(docs, 'Sample.bas')], { stdio: 'inherit' });
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium',
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking'] });
try {
  const tab = await browser.newPage({ viewport: { width: 760, height: 400 } });
  await tab.goto('file://' + page);
  await (await tab.$('body > div')).screenshot({ path: path.join(docs, 'accurate-document.png') });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log('Wrote ' + path.join(docs, 'accurate-document.png'));
