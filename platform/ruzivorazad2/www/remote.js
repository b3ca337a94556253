'use strict';
// The page drives the scope only through the command interface.

const scopes = [
  'picture', 'vector', 'waveform', 'waveformrgb', 'histogram', 'gamut', 'timing', 'status',
  'ycbcrvector', 'channelplot', 'ycpeak', 'lumapeak', 'sixbargamut', 'lumaqvector', 'colourcube',
  'audiovector', 'audiophase', 'audiohistogram', 'audiowave', 'audiospectrum', 'audiometers',
  'audiometersloudness', 'audiometerssurround', 'anc', 'avsync', 'stream'
];
// Panel positions (column, row) for each panel count.
const layouts = {
  1: [[0, 0]],
  2: [[0, 0], [1, 0]],
  4: [[0, 0], [1, 0], [0, 1], [1, 1]],
  6: [[0, 0], [1, 0], [2, 0], [0, 1], [1, 1], [2, 1]]
};

function command(text) {
  return fetch('/korvanecmd?' + text, { cache: 'no-store' }).then((reply) => {
    if (!reply.ok) throw new Error('HTTP ' + reply.status);
    return reply.json();
  });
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
    choice.addEventListener('change', () => {
      // "y=" stands before "key=": the first "y=" of the text is read.
      command('setscope=&x=' + column + '&y=' + row + '&key=' + choice.value)
        .then(() => showStatus(''))
        .catch((e) => showStatus(e.message));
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

refreshCount();
setInterval(refreshCount, 5000);
refreshPreview();
