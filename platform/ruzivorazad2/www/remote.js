'use strict';
// The page drives the scope only through the command interface.

// The scope choices, and the choice of each draw type a panel reports
// (the low 24 bits of its draw-type word): the program's scope-type table,
// as "getscopetypes" lists it.
let scopes = [];
const scopeTypes = {};
// Panel positions (column, row) for each panel count.
const layouts = {
  1: [[0, 0]],
  2: [[0, 0], [1, 0]],
  4: [[0, 0], [1, 0], [0, 1], [1, 1]],
  6: [[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1]]
};

// The header marks the page's own commands: a page of another site cannot
// send it, so the server may require it ("RequireRemoteHeader").
function command(text) {
  return fetch('/korvanecmd?' + text, { cache: 'no-store', headers: { 'X-Viremo-Remote': '1' } })
    .then((reply) => {
      if (!reply.ok) throw new Error('HTTP ' + reply.status);
      return reply.json();
    })
    .then((answer) => {
      if (answer.error !== undefined) throw new Error(answer.error);
      return answer;
    });
}

// Shows what the panel at (column, row) holds; a type without a choice
// shows none, so choosing any scope then fires.
function showScopeOf(choice, column, row) {
  return command('getscope=&x=' + column + '&y=' + row)
    .then((reply) => {
      const name = scopeTypes[reply.value & 0xffffff];
      // As the choice's default too, so the document says what it shows.
      for (const option of choice.options) option.defaultSelected = option.value === name;
      if (!name) choice.selectedIndex = -1;
    })
    .catch((e) => showStatus(e.message));
}

function refreshScopes() {
  for (const [column, row] of layouts[shownCount] || []) {
    const choice = document.getElementById('scope-' + column + '-' + row);
    if (choice) showScopeOf(choice, column, row);
  }
}

function showStatus(text) {
  document.getElementById('status').textContent = text;
}

function buildPanels(count) {
  const holder = document.getElementById('panels');
  holder.textContent = '';
  for (const [column, row] of layouts[count] || []) {
    const label = document.createElement('label');
    label.textContent = 'Panel ' + (column + 1) + ',' + (row + 1);
    const choice = document.createElement('select');
    choice.id = 'scope-' + column + '-' + row;
    for (const name of scopes) {
      const option = document.createElement('option');
      option.value = name;
      option.textContent = name;
      choice.appendChild(option);
    }
    choice.selectedIndex = -1;
    choice.addEventListener('change', () => {
      command('setscope=&x=' + column + '&y=' + row + '&key=' + choice.value)
        .then(() => showStatus(''))
        .catch((e) => showStatus(e.message))
        .finally(() => setTimeout(refreshScopes, 300));
    });
    label.appendChild(choice);
    holder.appendChild(label);
  }
}

function markCount(count) {
  for (const button of document.querySelectorAll('#counts button'))
    button.classList.toggle('active', Number(button.dataset.count) === count);
}

function refreshCount() {
  command('getscopenumber')
    .then((reply) => {
      if (reply.value !== shownCount) {
        shownCount = reply.value;
        markCount(shownCount);
        buildPanels(shownCount);
      }
      refreshScopes();
    })
    .catch((e) => showStatus(e.message));
}

let shownCount = 0;

for (const button of document.querySelectorAll('#counts button')) {
  button.addEventListener('click', () => {
    command('setscopenumber=&key=' + button.dataset.count)
      .then(() => setTimeout(refreshCount, 300))
      .catch((e) => showStatus(e.message));
  });
}

// The preview: the next picture about once a second; a 204 keeps the last.
const preview = document.getElementById('preview');
let previewUrl = null;
function refreshPreview() {
  fetch('/preview?panel=0', { cache: 'no-store' })
    .then((reply) => (reply.status === 200 ? reply.blob() : null))
    .then((blob) => {
      if (!blob) return;
      if (previewUrl) URL.revokeObjectURL(previewUrl);
      previewUrl = URL.createObjectURL(blob);
      preview.src = previewUrl;
    })
    .catch(() => {})
    .finally(() => setTimeout(refreshPreview, 1000));
}

function loadScopeTypes() {
  return command('getscopetypes').then((reply) => {
    scopes = reply.value.map((entry) => entry.name);
    for (const entry of reply.value)
      for (const type of entry.types) scopeTypes[type] = entry.name;
  });
}

// The panels are built once the choices are known; until then the list is
// asked for again.
function start() {
  loadScopeTypes()
    .then(() => {
      refreshCount();
      setInterval(refreshCount, 5000);
    })
    .catch((e) => {
      showStatus(e.message);
      setTimeout(start, 2000);
    });
}

start();
refreshPreview();
