// Opens the site of the VB6 fixture project in headless Chromium as a reader would: a click on a
// call lands on the definition's line, the definition lists where it is used, and the index's
// filter box narrows the files and procedures as one types.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [binDir, projectFile] = process.argv.slice(2);
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'codetint-site-'));
let failures = 0;
const fail = (msg) => { failures++; console.error('FAIL ' + msg); };
const check = (ok, msg) => { if (!ok) fail(msg); };

execFileSync(path.join(binDir, 'codetint'), ['--site', outDir, projectFile], { stdio: 'inherit' });
const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium', args: launchArgs });
try {
  const page = await browser.newPage();
  await page.goto('file://' + path.join(outDir, 'Forms', 'Main.frm.html'));
  // Module1.WriteLog on line 18 calls the procedure declared on line 7 of Module1.bas.
  await page.locator('a.ref', { hasText: 'WriteLog' }).first().click();
  await page.waitForURL(/Module1\.bas\.html#L7$/);
  const target = await page.evaluate(() => {
    const anchor = document.querySelector(':target');
    return anchor ? anchor.id : null;
  });
  check(target === 'L7', `the click lands on ${target}, not on L7`);
  const usedIn = await page.locator('#use-L7').innerText();
  check(usedIn.includes('Forms/Main.frm:18') && usedIn.includes('Modules/Module1.bas:17'),
    `WriteLog's uses are not listed: ${usedIn}`);
  await page.locator('#use-L7 a', { hasText: 'Forms/Main.frm:18' }).click();
  await page.waitForURL(/Main\.frm\.html#L18$/);

  await page.goto('file://' + path.join(outDir, 'index.html'));
  const visibleFiles = () => page.locator('li.file:visible').count();
  check(await visibleFiles() === 5, 'the index does not list the five files');
  await page.fill('#filter', 'countitems');
  check(await visibleFiles() === 1, 'the filter does not narrow the files to the one with CountItems');
  check(await page.locator('li.declaration:visible').count() === 1, 'the filter does not narrow the procedures');
  await page.fill('#filter', 'gauge');
  check(await page.locator('li.file:visible', { hasText: 'Controls/Gauge.ctl' }).count() === 1,
    'a file name does not pass the filter');
  await page.fill('#filter', '');
  check(await visibleFiles() === 5, 'clearing the filter does not bring the files back');
  if (!failures) console.log('ok site: links, uses and filter');
} finally {
  await browser.close();
  fs.rmSync(outDir, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
