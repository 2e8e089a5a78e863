// A stand-in for the shell's page API, for testing the fake web app in a bare
// web engine: it behaves as the web app expects window.brindlewick to, and
// keeps what the page posts in window.__posted instead of sending it.
(() => {
  if (window.brindlewick)
    return;
  const posted = window.__posted = [];
  const listeners = {};
  const authCallbacks = [];
  const post = (type, payload) => { posted.push(JSON.parse(JSON.stringify({type, payload: payload || {}}))); };
  const log = console.log;
  console.log = function (...args) {
    const first = args[0];
    if (typeof first === 'string' && first.startsWith('ELECTRON_MESSAGE:')) {
      try {
        const message = JSON.parse(first.slice(17));
        post(message.type, message);
      } catch (e) {
      }
    }
    return log.apply(console, args);
  };
  window.brindlewick = Object.freeze({
    platform: 'darwin',
    shell: 'macos-native',
    version: 'stub',
    isNativePlatform: () => true,
    getPlatform: () => 'macos',
    postMessage: (message) => { if (message && message.type) post(message.type, message.payload); },
    openAuthUrl: (url) => { post('open-auth-url', {url}); return Promise.resolve(); },
    onAuthCallback: (callback) => { authCallbacks.push(callback); },
    on: (type, callback) => { (listeners[type] = listeners[type] || []).push(callback); },
    off: (type, callback) => { listeners[type] = (listeners[type] || []).filter((f) => f !== callback); },
    __receive: (message) => {
      if (message.type === 'auth-callback')
        authCallbacks.forEach((callback) => callback(message.payload));
      (listeners[message.type] || []).forEach((callback) => callback(message.payload));
      window.dispatchEvent(new CustomEvent('brindlewick:' + message.type, {detail: message.payload}));
    },
  });
})();
