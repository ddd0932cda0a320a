// Drives Debian's chromium (headless) through one scenario against a running report server and
// prints what it saw as one JSON object on stdout; the pytest suite makes the assertions.
//
//   node drive.mjs SCENARIO BASE_URL ARTEFACT_DIR [ARGUMENT]
//
// Scenarios:
//   pages REPORT_QUERY  open result?REPORT_QUERY, walk the toolbar (next, last, page field,
//                       first), press Print and report the printable window
//   form REPORT_QUERY   open a report with a dialog, report the form, fill it from the JSON in
//                       the environment variable FORM_VALUES ({field name: value}), submit it
//                       and report the result page
//   look URL            open URL and report its text and a screenshot
import { chromium } from 'playwright-core';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

const [scenario, base, artefacts, argument] = process.argv.slice(2);
const TIMEOUT = 60000;  // generous: the tests share two cores with builds
mkdirSync(artefacts, { recursive: true });

// The report inside the index page lives in a shadow root; its text and the page field's value
// are what a user sees.
async function reportState(page) {
  await page.waitForFunction(() => {
    const host = document.getElementById('frPage');
    return host && host.shadowRoot && host.shadowRoot.childElementCount > 0;
  }, null, { timeout: TIMEOUT });
  return page.evaluate(() => {
    // Text of the report without the contents of its style sheets and scripts.
    const visibleText = (node) => {
      const copy = document.createElement('div');
      for (const child of node.childNodes) copy.appendChild(child.cloneNode(true));
      copy.querySelectorAll('style, script').forEach((e) => e.remove());
      return copy.textContent.replace(/\s+/g, ' ').trim();
    };
    const root = document.getElementById('frPage').shadowRoot;
    const field = document.getElementById('FrReportPageN');
    const total = document.querySelector('#frTools input[readonly]');
    const buttons = {};
    for (const name of ['first', 'prev', 'next', 'last']) {
      const b = document.querySelector(`#frTools input[name="${name}"]`);
      if (b) buttons[name] = { disabled: b.disabled };
    }
    return {
      title: document.title,
      text: visibleText(root),
      page: field ? field.value : null,
      total: total ? total.value : null,
      buttons,
      print_button: !!document.querySelector('#frTools .print_button'),
      refresh_button: !!document.querySelector('#frTools .refresh_button'),
      tables: root.querySelectorAll('table').length,
      images: Array.from(root.querySelectorAll('img')).map((i) => ({ src: i.getAttribute('src').slice(0, 60), loaded: i.complete && i.naturalWidth > 0 })),
      positioned: Array.from(root.querySelectorAll('div')).filter((d) => getComputedStyle(d).position === 'absolute').length,
      scripts_in_report: root.querySelectorAll('script').length,
      // Inline SVG pictures (vector objects of the layered pages) where the window shows them.
      svgs: Array.from(root.querySelectorAll('svg')).map((e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height, texts: e.querySelectorAll('text').length,
                 text: e.textContent };
      }),
      width: Math.max(0, ...Array.from(root.children).map((e) => e.scrollWidth || 0)),
      document_width: document.documentElement.scrollWidth,
      viewport_width: window.innerWidth,
    };
  });
}

// Waits until the page field shows `value` (the toolbar of the newly loaded page has arrived).
async function waitForPage(page, value) {
  await page.waitForFunction((v) => {
    const f = document.getElementById('FrReportPageN');
    return f && f.value === v;
  }, value, { timeout: TIMEOUT });
}

async function shot(page, name) {
  await page.screenshot({ path: join(artefacts, name + '.png'), fullPage: false });
}

async function pagesScenario(context, query) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const response = await page.goto(base + 'result?' + query, { timeout: TIMEOUT });
  const result = { status: response.status(), steps: {} };
  result.steps.opened = await reportState(page);
  await shot(page, 'opened');
  const total = result.steps.opened.total;
  if (total && Number(total) > 1) {
    await page.click('#frTools input[name="next"]');
    await waitForPage(page, '2');
    result.steps.next = await reportState(page);
    if (total !== '2') {  // on a two-page report Next already reached the last page
      await page.click('#frTools input[name="last"]');
      await waitForPage(page, total);
    }
    result.steps.last = await reportState(page);
    await shot(page, 'last');
    await page.fill('#FrReportPageN', '2');
    await page.dispatchEvent('#FrReportPageN', 'change');
    await waitForPage(page, '2');
    result.steps.typed = await reportState(page);
    await page.click('#frTools input[name="first"]');
    await waitForPage(page, '1');
    result.steps.first = await reportState(page);
  }
  if (result.steps.opened.print_button) {
    const [popup] = await Promise.all([
      context.waitForEvent('page', { timeout: TIMEOUT }),
      page.click('#frTools .print_button'),
    ]);
    await popup.waitForFunction(() => window.__printed === true, null, { timeout: TIMEOUT });
    result.steps.print = { url: popup.url(), ...(await reportState(popup)) };
    await shot(popup, 'print');
  }
  result.errors = errors;
  return result;
}

async function formScenario(context, query) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const response = await page.goto(base + 'result?' + query, { timeout: TIMEOUT });
  const result = { status: response.status(), url: page.url() };
  await page.waitForSelector('form', { timeout: TIMEOUT });
  await shot(page, 'form');
  result.form = await page.evaluate(() => Array.from(document.querySelectorAll('form [name]')).map((e) => ({
    name: e.getAttribute('name'), type: e.type || e.tagName.toLowerCase(), value: e.value,
  })));
  const values = JSON.parse(process.env.FORM_VALUES || '{}');
  for (const [name, value] of Object.entries(values)) {
    const field = page.locator(`form [name="${name}"]`).first();
    const type = await field.evaluate((e) => e.type || e.tagName.toLowerCase());
    if (type === 'checkbox') await field.setChecked(Boolean(value));
    else if (type.startsWith('select')) await field.selectOption(String(value));
    else await field.fill(String(value));
  }
  await Promise.all([
    page.waitForNavigation({ timeout: TIMEOUT }),
    page.locator('form input[type="submit"], form button, form input[type="button"]').first().click(),
  ]);
  result.after_url = page.url();
  result.report = await reportState(page);
  await shot(page, 'form_result');
  result.errors = errors;
  return result;
}

async function lookScenario(context, url) {
  const page = await context.newPage();
  const response = await page.goto(url, { timeout: TIMEOUT });
  await page.waitForLoadState('load');
  await shot(page, 'look');
  return { status: response.status(), text: (await page.textContent('body')).replace(/\s+/g, ' ').trim() };
}

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
try {
  // VIEWPORT=390x844 looks at the pages as a phone shows them.
  const [width, height] = (process.env.VIEWPORT || '1100x1300').split('x').map(Number);
  // CREDENTIALS=user:password answers the server's Basic authentication.
  const [username, password] = (process.env.CREDENTIALS || ':').split(':');
  const context = await browser.newContext({
    viewport: { width, height }, isMobile: width < 600, hasTouch: width < 600,
    httpCredentials: username ? { username, password } : undefined,
  });
  // The printable page calls print(); headless chromium has no dialog, so note the call instead.
  await context.addInitScript(() => { window.print = () => { window.__printed = true; }; });
  const scenarios = { pages: pagesScenario, form: formScenario, look: lookScenario };
  if (!scenarios[scenario]) throw new Error('unknown scenario ' + scenario);
  console.log(JSON.stringify(await scenarios[scenario](context, argument)));
} finally {
  await browser.close();
}
