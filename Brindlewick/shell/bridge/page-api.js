// The page API of the desktop shell, installed into the main world of every
// main-frame document before the web app's own scripts run. The native side
// replaces the two marked literals with JSON before installing it.
(function () {
  'use strict';
  if (window.brindlewick) return;

  var origins = /*BW:ORIGINS*/[];
  var version = /*BW:VERSION*/'0';
  if (origins.indexOf(window.location.origin) < 0) return;

  // Kept before the page can replace them.
  var CustomEventCtor = window.CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var stringify = JSON.stringify;
  var parse = JSON.parse;

  // Must match the relay's event name.
  var POST_EVENT = '__brindlewick_post';
  var CONSOLE_PREFIX = 'ELECTRON_MESSAGE:';

  var listeners = new Map();
  var authCallbacks = [];

  function post(type, payload) {
    try {
      var body = stringify({ type: type, payload: payload || {} });
      dispatch.call(document, new CustomEventCtor(POST_EVENT, { detail: body }));
    } catch (e) {
      // A message that cannot be sent is dropped, as a failed post would be.
    }
  }

  var previousLog = console.log;
  console.log = function () {
    var first = arguments[0];
    if (typeof first === 'string' && first.indexOf(CONSOLE_PREFIX) === 0) {
      try {
        var parsed = parse(first.slice(CONSOLE_PREFIX.length));
        post(parsed.type, parsed);
      } catch (e) {
        // Not a message after all; the line is still logged below.
      }
    }
    return previousLog.apply(console, arguments);
  };

  window.brindlewick = Object.freeze({
    platform: 'darwin',
    shell: 'macos-native',
    version: version,
    isNativePlatform: function () { return true; },
    getPlatform: function () { return 'macos'; },
    postMessage: function (msg) {
      if (msg && msg.type) post(msg.type, msg.payload);
    },
    openAuthUrl: function (url) {
      post('open-auth-url', { url: url });
      return Promise.resolve();
    },
    onAuthCallback: function (callback) {
      authCallbacks.push(callback);
    },
    on: function (type, callback) {
      var list = listeners.get(type);
      if (!list) {
        list = [];
        listeners.set(type, list);
      }
      list.push(callback);
    },
    off: function (type, callback) {
      var list = listeners.get(type);
      if (list) listeners.set(type, list.filter(function (f) { return f !== callback; }));
    },
    __receive: function (msg) {
      if (msg.type === 'auth-callback') {
        authCallbacks.slice().forEach(function (callback) { callback(msg.payload); });
      }
      (listeners.get(msg.type) || []).slice().forEach(function (callback) { callback(msg.payload); });
      window.dispatchEvent(new CustomEventCtor('brindlewick:' + msg.type, { detail: msg.payload }));
    }
  });

  // The root element may not exist yet this early in the document's life.
  function withRoot(run) {
    if (document.documentElement) {
      run(document.documentElement);
      return;
    }
    var waiting = new MutationObserver(function () {
      if (!document.documentElement) return;
      waiting.disconnect();
      run(document.documentElement);
    });
    waiting.observe(document, { childList: true });
  }

  var lastTheme = '';
  function reportTheme() {
    var root = document.documentElement;
    if (!root) return;
    var theme = 'light';
    if (root.classList.contains('dark')) {
      var look = root.getAttribute('data-bw-theme');
      theme = look === 'charcoal' || look === 'night' ? look : 'dark';
    }
    if (theme === lastTheme) return;
    lastTheme = theme;
    post('theme-changed', { theme: theme, source: 'observed' });
  }

  withRoot(function (root) {
    root.setAttribute('data-shell', 'macos');
    new MutationObserver(reportTheme).observe(root, {
      attributes: true,
      attributeFilter: ['class', 'data-bw-theme']
    });
  });
  document.addEventListener('DOMContentLoaded', reportTheme);
})();
