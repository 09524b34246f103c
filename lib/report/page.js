// The report page's script: the filters of the findings list and the grid of one product's entries.
// Everything it shows without it (heat map, bars, findings) is in the HTML already.
//
// The grid is virtualised: only the rows in view (and a few around them) are in the document, between
// two spacer rows as tall as the rows left out, so that a product of 10,000 entries in 100 languages
// costs the same to scroll as one of 100. Its data is unpacked (gzip, DecompressionStream) when the
// product is first chosen.
(() => {
  'use strict';
  const data = JSON.parse(document.getElementById('report-data').textContent);
  const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const escapeHtml = (text) => String(text).replace(/[&<>"']/g, (c) => ESCAPES[c]);

  // ---- findings ------------------------------------------------------------------------------------
  const form = document.getElementById('filters');
  const filterStatus = document.getElementById('filter-status');
  const items = Array.from(document.querySelectorAll('#findings li[data-r]'));
  const files = Array.from(document.querySelectorAll('#findings details.file'));
  const rules = Array.from(document.querySelectorAll('#findings section.rule'));
  const applyFilters = () => {
    const rule = form.elements.rule.value;
    const severity = form.elements.severity.value;
    const module = form.elements.module.value;
    const language = form.elements.language.value;
    let shown = 0;
    for (const item of items) {
      const keep =
        (rule === '' || item.dataset.r === rule) &&
        (severity === '' || item.dataset.s === severity) &&
        (module === '' || item.dataset.m === module) &&
        (language === '' || item.dataset.l.split(' ').includes(language));
      item.hidden = !keep;
      if (keep) shown++;
    }
    for (const file of files) file.hidden = !file.querySelector('li[data-r]:not([hidden])');
    for (const section of rules) section.hidden = !section.querySelector('li[data-r]:not([hidden])');
    filterStatus.textContent = `${shown} of ${items.length} listed findings shown`;
  };
  if (form) {
    form.hidden = false;
    form.addEventListener('change', applyFilters);
    form.addEventListener('submit', (event) => event.preventDefault());
    filterStatus.textContent = `${items.length} listed findings`;
  }

  // ---- grid ----------------------------------------------------------------------------------------
  const grid = data.grid;
  const CELL = grid.cells;
  const SHOWN = {
    [CELL.own]: ['✓', 'translated'],
    [CELL.fallback]: ['↩', 'translated by a directory it falls back to'],
    [CELL.placeholder]: ['%', 'translated, placeholders differ from base'],
    [CELL.empty]: ['⌀', 'translated, but empty'],
    [CELL.missing]: ['✗', 'missing'],
    [CELL.inLanguage]: ['≡', 'base text already in the language'],
    [CELL.notAsked]: ['∅', 'type not translated by this directory'],
  };
  const controls = document.getElementById('grid-controls');
  const productSelect = document.getElementById('grid-product');
  const search = document.getElementById('grid-search');
  const show = document.getElementById('grid-show');
  const gridStatus = document.getElementById('grid-status');
  const box = document.getElementById('grid');
  const key = document.getElementById('grid-key');
  controls.hidden = false;

  const unpacked = new Map();
  const unpack = (index) => {
    if (!unpacked.has(index)) {
      unpacked.set(
        index,
        (async () => {
          const text = atob(grid.roots[index].packed);
          const bytes = new Uint8Array(text.length);
          for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
          const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
          return JSON.parse(await new Response(stream).text());
        })(),
      );
    }
    return unpacked.get(index);
  };

  /** The rows of a product: every entry of each of its roots, with the columns of all its languages. */
  let view = null;
  const OVERSCAN = 10;
  let rowHeight = 28;
  let drawn = { from: -1, to: -1 };

  const buildView = (roots) => {
    const languages = Array.from(new Set(roots.flatMap((r) => r.languages))).sort();
    const total = roots.reduce((n, r) => n + r.keys.length, 0);
    const rootOf = new Int32Array(total);
    const indexOf = new Int32Array(total);
    let at = 0;
    roots.forEach((root, r) => {
      for (let i = 0; i < root.keys.length; i++, at++) {
        rootOf[at] = r;
        indexOf[at] = i;
      }
    });
    // For each root, the position of each column's language in it (-1: the root has no such directory).
    const columns = roots.map((root) => languages.map((name) => root.languages.indexOf(name)));
    return { roots, languages, rootOf, indexOf, columns, rows: null, haystack: null };
  };

  const letterAt = (row, column) => {
    const r = view.rootOf[row];
    const position = view.columns[r][column];
    return position === -1 ? '' : view.roots[r].status[position][view.indexOf[row]];
  };

  const filterRows = () => {
    const query = search.value.trim().toLowerCase();
    const wanted = show.value;
    const total = view.rootOf.length;
    if (query && !view.haystack) {
      view.haystack = new Array(total);
      for (let row = 0; row < total; row++) {
        const root = view.roots[view.rootOf[row]];
        const i = view.indexOf[row];
        view.haystack[row] = `${root.keys[i]}\u0000${root.texts[i] ?? ''}`.toLowerCase();
      }
    }
    const kept = new Int32Array(total);
    let count = 0;
    for (let row = 0; row < total; row++) {
      if (query && !view.haystack[row].includes(query)) continue;
      if (wanted) {
        let any = false;
        for (let c = 0; c < view.languages.length && !any; c++) any = wanted.includes(letterAt(row, c));
        if (!any) continue;
      }
      kept[count++] = row;
    }
    view.rows = kept.subarray(0, count);
    gridStatus.textContent = `${count} of ${total} entries · ${view.languages.length} languages`;
    box.scrollTop = 0;
    drawn = { from: -1, to: -1 };
    draw();
  };

  const rowHtml = (row, position) => {
    const root = view.roots[view.rootOf[row]];
    const i = view.indexOf[row];
    const text = root.texts[i] ?? '';
    let html = `<tr class="row" aria-rowindex="${position + 2}"><th scope="row" class="entry" title="${escapeHtml(`${root.keys[i]} in ${root.path}: ${text}`)}">${escapeHtml(root.keys[i])}<span class="text">${escapeHtml(text)}</span></th>`;
    for (let c = 0; c < view.languages.length; c++) {
      const letter = letterAt(row, c);
      if (!letter) {
        html += '<td class="cell"><span class="sr">no directory</span></td>';
        continue;
      }
      const [mark, meaning] = SHOWN[letter];
      const at = view.columns[view.rootOf[row]][c];
      const translation = root.translations[at][i];
      const title = `${view.languages[c]}: ${meaning}${translation === null ? '' : ` — ${translation}`}`;
      html += `<td class="cell ${letter}" title="${escapeHtml(title)}">${mark}<span class="sr"> ${escapeHtml(meaning)}</span></td>`;
    }
    return `${html}</tr>`;
  };

  const draw = () => {
    if (!view || !view.rows) return;
    const count = view.rows.length;
    const from = Math.max(0, Math.floor(box.scrollTop / rowHeight) - OVERSCAN);
    const to = Math.min(count, Math.ceil((box.scrollTop + box.clientHeight) / rowHeight) + OVERSCAN);
    if (from === drawn.from && to === drawn.to) return;
    drawn = { from, to };
    const head =
      `<thead><tr aria-rowindex="1"><th scope="col" class="entry">Entry and base text</th>` +
      view.languages.map((name) => `<th scope="col" class="cell">${escapeHtml(name)}</th>`).join('') +
      '</tr></thead>';
    let body = `<tr aria-hidden="true" style="height:${from * rowHeight}px"></tr>`;
    for (let p = from; p < to; p++) body += rowHtml(view.rows[p], p);
    body += `<tr aria-hidden="true" style="height:${(count - to) * rowHeight}px"></tr>`;
    box.innerHTML = `<table aria-rowcount="${count + 1}" aria-label="Entries and their status per language">${head}<tbody>${body}</tbody></table>`;
    const first = box.querySelector('tr.row');
    if (first) {
      const measured = first.getBoundingClientRect().height;
      if (measured > 0 && Math.abs(measured - rowHeight) > 0.5) {
        rowHeight = measured;
        drawn = { from: -1, to: -1 };
        draw();
      }
    }
  };

  let pending = false;
  box.addEventListener('scroll', () => {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      draw();
    });
  });

  const choose = async () => {
    const chosen = grid.products[Number(productSelect.value)];
    if (!chosen) {
      view = null;
      box.hidden = true;
      key.hidden = true;
      gridStatus.textContent = '';
      return;
    }
    gridStatus.textContent = 'unpacking…';
    const roots = await Promise.all(chosen.roots.map(unpack));
    view = buildView(roots);
    box.hidden = false;
    key.hidden = false;
    filterRows();
  };
  productSelect.addEventListener('change', choose);
  let typing = null;
  search.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(() => view && filterRows(), 120);
  });
  show.addEventListener('change', () => view && filterRows());
})();
