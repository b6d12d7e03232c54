// Renders the "HTML Document.vbs" output of each fixture in headless Chromium and checks that a
// reader sees the source as written: the page text equals the source line for line (no-break
// spaces read as spaces, tabs as the four spaces that replace them, trailing spaces aside), and
// keyword, string, comment and line-number elements carry the script's colours, and no comment
// colours the lines after it. With --line-numbers every line reads as its number, right-aligned,
// a space and the source line.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [binDir, fixturesDir] = process.argv.slice(2);
const KEYWORD = 'rgb(0, 0, 128)';
const COMMENT = 'rgb(0, 128, 0)';
const STRING = 'rgb(163, 21, 21)';
const LINE_NUMBER = 'rgb(128, 128, 128)';
const COLOURS = [KEYWORD, COMMENT, STRING, LINE_NUMBER];

// Windows-1252 as the platform decodes it: 0x80-0x9F from this table, the rest as Latin-1.
const CP1252_HIGH = [0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039,
  0x152, 0x8d, 0x17d, 0x8f, 0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161,
  0x203a, 0x153, 0x9d, 0x17e, 0x178];

function sourceText(file) {
  const bytes = fs.readFileSync(file);
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return new TextDecoder('utf-8').decode(bytes.subarray(3));
  return String.fromCharCode(...[...bytes].map((b) => (b >= 0x80 && b <= 0x9f ? CP1252_HIGH[b - 0x80] : b)));
}

const visibleLines = (text) => text.split(/\r\n|\n/).map((l) => l.replace(/\u00a0/g, ' ').trimEnd());

const launchArgs = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || 'chromium', args: launchArgs });
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'codetint-browser-'));
let failures = 0;
const fail = (msg) => { failures++; console.error('FAIL ' + msg); };

try {
  const page = await browser.newPage();
  for (const name of fs.readdirSync(fixturesDir).sort()) {
   for (const numbered of [false, true]) {
    const input = path.join(fixturesDir, name);
    const output = path.join(outDir, name + (numbered ? '.numbered' : '') + '.htm');
    execFileSync(path.join(binDir, 'codetint'), ['-s', 'HTML Document.vbs', ...(numbered ? ['--line-numbers'] : []),
      '-o', output, input], { stdio: 'inherit' });
    await page.goto('file://' + output);
    const label = name + (numbered ? ' (line numbers)' : '');

    let expected = visibleLines(sourceText(input).replace(/\t/g, '    '));
    if (expected.at(-1) === '') expected.pop();  // the line end after the last line
    if (numbered) {
      const width = String(expected.length).length;
      expected = expected.map((line, i) => (String(i + 1).padStart(width) + ' ' + line).trimEnd());
    }
    const actual = visibleLines(await page.evaluate(() => document.body.innerText));
    while (actual.length > expected.length && actual.at(-1) === '') actual.pop();
    if (actual.length !== expected.length) fail(`${label}: ${actual.length} lines shown, source has ${expected.length}`);
    for (let i = 0; i < Math.min(actual.length, expected.length); i++) {
      if (actual[i] !== expected[i]) {
        fail(`${label} line ${i + 1}:\n  shown:  ${JSON.stringify(actual[i])}\n  source: ${JSON.stringify(expected[i])}`);
        break;
      }
    }

    const spans = await page.evaluate(() => [...document.querySelectorAll('span')].map((s) => ({
      text: s.textContent.replace(/\u00a0/g, ' ').trim(), color: getComputedStyle(s).color })));
    const keywords = spans.filter((s) => s.color === KEYWORD).map((s) => s.text.toLowerCase());
    const comments = spans.filter((s) => s.color === COMMENT);
    const strings = spans.filter((s) => s.color === STRING);
    const numbers = spans.filter((s) => s.color === LINE_NUMBER);
    for (const word of ['as', 'end', 'sub']) if (!keywords.includes(word)) fail(`${label}: "${word}" is not shown as a keyword`);
    if (!keywords.every((k) => /^[a-z]+[$%&!#@]?$/.test(k))) fail(`${label}: a keyword holds more than its word`);
    if (!comments.length || !comments.every((c) => c.text.startsWith("'") || /^rem\b/i.test(c.text) || c.text === ''))
      fail(`${label}: comments are missing or not coloured`);
    if (!strings.every((s) => s.text.startsWith('"'))) fail(`${label}: a string does not start with its quote`);
    if (numbered ? numbers.length !== expected.length : numbers.length) fail(`${label}: ${numbers.length} line numbers`);
    if (spans.some((s) => !COLOURS.includes(s.color))) fail(`${label}: a span without the script's colours`);
    if (!failures) {
      console.log(`ok ${label}: ${expected.length} lines, ${keywords.length} keywords, ${strings.length} strings, ` +
        `${comments.length} comments`);
    }
   }
  }

  // A comment with a second apostrophe in it still ends with its line: what follows is not painted
  // in the comment colour.
  const source = path.join(outDir, 'Apostrophes.bas');
  fs.writeFileSync(source, "Sub Main()\r\n    ' don't do this\r\n    x = 1 ' it's REM\r\n    y = 2\r\nEnd Sub\r\n");
  for (const script of ['HTML Document.vbs', 'HTML.vbs']) {
    const output = path.join(outDir, 'Apostrophes ' + script + '.htm');
    execFileSync(path.join(binDir, 'codetint'), ['-s', script, '-o', output, source], { stdio: 'inherit' });
    await page.goto('file://' + output);
    // The colour each piece of text is drawn in, by the text it holds.
    const colourOf = (text) => page.evaluate((wanted) => {
      const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode())
        if (node.textContent.replace(/\u00a0/g, ' ').includes(wanted)) return getComputedStyle(node.parentElement).color;
      return null;
    }, text);
    const colours = { comment: await colourOf("' don't do this"), code: await colourOf('x = 1'),
      second: await colourOf("' it's REM"), next: await colourOf('y = 2') };
    if (colours.comment !== COMMENT || colours.second !== COMMENT) fail(`${script}: comments not in the comment colour: ${JSON.stringify(colours)}`);
    if (!colours.code || colours.code === COMMENT || !colours.next || colours.next === COMMENT)
      fail(`${script}: code after a comment is painted as a comment: ${JSON.stringify(colours)}`);
    if (!failures) console.log(`ok ${script}: the comment colour ends with each comment's line`);
  }
} finally {
  await browser.close();
  fs.rmSync(outDir, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
