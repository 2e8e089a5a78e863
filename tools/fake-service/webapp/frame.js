// A frame of another site inside the web app: it tries what a foreign page
// must not be able to do through the shell (post to the page bridge, follow
// brindlewick: links, use the microphone) and tells its parent what happened.
'use strict';

(() => {
  const tell = (entry) => parent.postMessage(Object.assign({from: location.origin}, entry), '*');

  function tryPost() {
    const message = {type: 'badge', payload: {count: 7}};
    const own = !!window.brindlewick;
    if (own)
      window.brindlewick.postMessage(message);
    let parentBridge = 'absent';
    try {
      if (parent.brindlewick) {
        parent.brindlewick.postMessage(message);
        parentBridge = 'present';
      }
    } catch (e) {
      parentBridge = 'blocked';
    }
    console.log('ELECTRON_MESSAGE:' + JSON.stringify({type: 'badge', count: 7}));
    tell({event: 'posted', ownBridge: own, parentBridge});
  }

  function askMicrophone() {
    if (!navigator.mediaDevices) {
      tell({event: 'media', outcome: 'unavailable'});
      return;
    }
    navigator.mediaDevices.getUserMedia({audio: true}).then(
      (stream) => {
        stream.getTracks().forEach((track) => track.stop());
        tell({event: 'media', outcome: 'granted'});
      },
      (error) => tell({event: 'media', outcome: error.name}));
  }

  const commands = {
    'post': tryPost,
    'deep-link': () => { document.getElementById('deep-link').click(); },
    'top-deep-link': () => {
      try {
        top.location.href = 'brindlewick://nav/chat';
        tell({event: 'top-navigation', outcome: 'asked'});
      } catch (e) {
        tell({event: 'top-navigation', outcome: e.name});
      }
    },
    'media': askMicrophone,
  };

  window.addEventListener('message', (event) => {
    const command = event.data && commands[event.data.command];
    if (event.source === parent && command)
      command();
  });
  document.getElementById('origin').textContent = location.origin;
  document.getElementById('post').addEventListener('click', tryPost);
  document.getElementById('media').addEventListener('click', askMicrophone);
  tell({event: 'ready'});
})();
