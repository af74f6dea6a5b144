// 風見盤 on a phone: the board, one's memos and the memo pad, kept live by the server's event
// stream. Every text from the server is set as text, never as markup.
'use strict';

const $ = (id) => document.getElementById(id);
const KINDS = ['', '電話', '来客', '他'];
const CONTACTS = ['', '電話あり', '訪問あり'];
const REQUESTS = ['', '電話を下さい', '再度電話します', '再度訪問します'];

const state = { me: '', persons: [], unread: 0, places: [], open: -1, tab: 'board', events: null, lastBoard: '' };

async function api(method, path, body) {
  const init = { method, headers: {}, credentials: 'same-origin' };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  let res;
  try {
    res = await fetch(path, init);
  } catch (e) {
    throw { status: 0, error: 'サーバーにつながりません' };
  }
  let data = null;
  try { data = await res.json(); } catch (e) { data = null; }
  if (res.status === 401 && path !== '/api/login') {
    showLogin();
  }
  if (!res.ok) throw { status: res.status, error: (data && data.error) || ('エラー ' + res.status) };
  return data;
}

function say(text) { $('status').textContent = text || ''; }

function showLogin() {
  if (state.events) { state.events.close(); state.events = null; }
  state.lastBoard = '';
  $('app').hidden = true;
  $('login').hidden = false;
  document.title = '風見盤';
}

async function showApp() {
  $('login').hidden = true;
  $('app').hidden = false;
  say('');
  try {
    const presets = await api('GET', '/api/presets');
    state.places = presets.places || [];
    const callers = $('callers');
    callers.replaceChildren(...(presets.callers || []).map((c) => { const o = document.createElement('option'); o.value = c; return o; }));
    applyBoard(await api('GET', '/api/board'));
  } catch (e) { say(e.error); return; }
  listen();
}

// The event stream: the board whenever person.dat changes, the unread count whenever it does.
function listen() {
  if (state.events) state.events.close();
  const es = new EventSource('/api/events');
  es.addEventListener('board', (ev) => applyBoard(JSON.parse(ev.data)));
  es.addEventListener('memos', (ev) => {
    setUnread(JSON.parse(ev.data).unread);
    if (state.tab === 'memos') loadMemos();
  });
  es.onerror = () => {
    // The browser reconnects by itself; a closed session sends the page back to the login.
    if (es.readyState === EventSource.CLOSED) api('GET', '/api/board').then(applyBoard, () => {});
  };
  state.events = es;
}

function setUnread(n) {
  state.unread = Math.max(0, n | 0);
  const badge = $('badge');
  badge.textContent = String(state.unread);
  badge.hidden = state.unread === 0;
  document.title = state.unread > 0 ? '(' + state.unread + ') 風見盤' : '風見盤';
}

function applyBoard(board) {
  // The same board again (a reply and its event): nothing to redraw under the user's finger.
  const text = JSON.stringify(board);
  if (text === state.lastBoard) return;
  state.lastBoard = text;
  const before = new Map(state.persons.map((p) => [p.index + '\t' + p.name, p.destination]));
  state.me = board.me;
  state.persons = board.persons;
  $('me').textContent = board.me;
  setUnread(board.unread);
  renderPersons(before);
  renderRecipients();
}

// One's own row first, then everyone in person.dat's order.
function renderPersons(before) {
  const list = $('persons');
  // What is being typed into an open row stays through a redraw, with the cursor where it was.
  const typing = document.querySelector('.person[data-index="' + state.open + '"] .dest-input');
  const kept = typing ? { value: typing.value, focused: document.activeElement === typing,
    start: typing.selectionStart, end: typing.selectionEnd } : null;
  const filter = $('filter').value.trim().toLowerCase();
  const mine = state.persons.filter((p) => p.name.trim() === state.me);
  const others = state.persons.filter((p) => p.name.trim() !== state.me);
  const rows = [];
  for (const p of mine.concat(others)) {
    if (p.name.trim() === '') continue;
    if (filter && !(p.name + ' ' + p.destination).toLowerCase().includes(filter)) continue;
    rows.push(personRow(p, before));
  }
  list.replaceChildren(...rows);
  const again = kept && document.querySelector('.person[data-index="' + state.open + '"] .dest-input');
  if (again) {
    again.value = kept.value;
    if (kept.focused) {
      again.focus();
      again.setSelectionRange(kept.start, kept.end);
    }
  }
}

function personRow(p, before) {
  const li = $('person-row').content.firstElementChild.cloneNode(true);
  li.dataset.index = p.index;
  if (p.name.trim() === state.me) li.classList.add('me');
  const key = p.index + '\t' + p.name;
  if (before && before.has(key) && before.get(key) !== p.destination) li.classList.add('changed');
  li.querySelector('.name').textContent = p.name;
  li.querySelector('.dest').textContent = p.destination;
  const editor = li.querySelector('.editor');
  const input = li.querySelector('.dest-input');
  const presets = li.querySelector('.presets');
  for (const place of state.places) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = place;
    b.addEventListener('click', () => setDestination(p, place));
    presets.appendChild(b);
  }
  const open = state.open === p.index;
  editor.hidden = !open;
  if (open) input.value = p.destination;
  li.querySelector('.row').addEventListener('click', () => {
    state.open = state.open === p.index ? -1 : p.index;
    renderPersons();
    const fresh = document.querySelector('.person[data-index="' + p.index + '"] .dest-input');
    if (fresh && state.open === p.index) fresh.value = p.destination;
    const again = document.querySelector('.person[data-index="' + p.index + '"] .dest-input');
    if (again && state.open === p.index) again.focus();
  });
  editor.addEventListener('submit', (ev) => { ev.preventDefault(); setDestination(p, input.value); });
  return li;
}

async function setDestination(p, destination) {
  say('');
  try {
    const board = await api('PUT', '/api/persons/' + p.index + '/destination', { name: p.name, destination });
    state.open = -1;
    applyBoard(board);
  } catch (e) {
    say(e.error);
    if (e.status === 409) api('GET', '/api/board').then(applyBoard, () => {});
  }
}

function renderRecipients() {
  const select = $('memo-to');
  const chosen = select.value;
  const options = state.persons.filter((p) => p.name.trim() !== '').map((p) => {
    const o = document.createElement('option');
    o.value = p.name;
    o.textContent = p.name;
    return o;
  });
  select.replaceChildren(...options);
  if (chosen) select.value = chosen;
}

async function loadMemos() {
  try {
    renderMemos(await api('GET', '/api/memos'));
  } catch (e) { say(e.error); }
}

// Unread first, the newest of each first.
function renderMemos(memos) {
  const sorted = memos.slice().sort((a, b) => (b.status - a.status) || (b.record - a.record));
  const items = sorted.map((m) => {
    const li = document.createElement('li');
    li.className = 'memo' + (m.status === 1 ? '' : ' done');
    li.dataset.record = m.record;
    const when = document.createElement('div');
    when.className = 'when';
    when.textContent = m.date + ' ' + m.time + (m.taker ? '　受付 ' + m.taker : '');
    const who = document.createElement('div');
    who.className = 'who';
    who.textContent = !m.caller || m.caller.endsWith('様') ? m.caller : m.caller + ' 様';
    const tags = document.createElement('div');
    tags.className = 'tags';
    tags.textContent = [KINDS[m.kind], CONTACTS[m.contact], REQUESTS[m.request]].filter(Boolean).join('・');
    const text = document.createElement('p');
    text.className = 'text';
    text.textContent = m.message;
    li.append(when, who, tags, text);
    if (m.status === 1) {
      const done = document.createElement('button');
      done.type = 'button';
      done.className = 'delete';
      done.textContent = '削除';
      done.addEventListener('click', async () => {
        try { renderMemos(await api('POST', '/api/memos/' + m.record + '/delete')); } catch (e) { say(e.error); }
      });
      li.appendChild(done);
    }
    return li;
  });
  $('memo-list').replaceChildren(...items);
  $('no-memos').hidden = items.length > 0;
  setUnread(memos.filter((m) => m.status === 1).length);
}

function showTab(tab) {
  state.tab = tab;
  for (const b of document.querySelectorAll('.tab')) b.setAttribute('aria-selected', String(b.dataset.tab === tab));
  for (const name of ['board', 'memos', 'write']) $('tab-' + name).hidden = name !== tab;
  if (tab === 'memos') loadMemos();
}

function checked(name) {
  const c = document.querySelector('input[name="' + name + '"]:checked');
  return c ? Number(c.value) : 0;
}

document.addEventListener('DOMContentLoaded', () => {
  $('login-form').addEventListener('submit', async (ev) => {
    ev.preventDefault();
    $('login-error').textContent = '';
    try {
      await api('POST', '/api/login', { name: $('login-name').value.trim(), password: $('login-password').value });
      $('login-password').value = '';
      showApp();
    } catch (e) {
      $('login-error').textContent = e.error;
    }
  });
  $('logout').addEventListener('click', async () => {
    try { await api('POST', '/api/logout'); } catch (e) { /* the session ends either way */ }
    showLogin();
  });
  for (const b of document.querySelectorAll('.tab')) b.addEventListener('click', () => showTab(b.dataset.tab));
  $('filter').addEventListener('input', () => renderPersons());
  $('restore-all').addEventListener('click', async () => {
    try { renderMemos(await api('POST', '/api/memos/restore-all')); } catch (e) { say(e.error); }
  });
  $('memo-form').addEventListener('submit', async (ev) => {
    ev.preventDefault();
    const result = $('memo-result');
    result.textContent = '';
    try {
      await api('POST', '/api/memos', {
        to: $('memo-to').value, caller: $('memo-caller').value, kind: checked('kind'),
        contact: checked('contact'), request: checked('request'), message: $('memo-message').value,
      });
      result.textContent = $('memo-to').value + ' さんに伝言を送りました';
      $('memo-form').reset();
    } catch (e) {
      result.textContent = e.error;
    }
  });
  api('GET', '/api/board').then(() => showApp(), () => showLogin());
});
