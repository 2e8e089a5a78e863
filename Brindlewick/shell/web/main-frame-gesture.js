// Notes what the user asked for in the main frame's document, from the
// isolated world that neither the page's scripts nor its embedded frames can
// reach. The engine does not say which frame asked for a navigation or a
// window, so each URL the user's own action in this document led to is kept
// here, once: the link the user activated, the page this document moved to
// or the window it opened while handling the user's input. The shell takes
// such a URL out before it lets the request leave the page; a request from an
// embedded frame, or one made at any other moment, finds nothing to take.
(function () {
  'use strict';
  // How long an asked-for URL waits for the engine's request, which follows
  // at once unless the machine is very busy.
  var ASKED_MS = 10000;
  var asked = [];
  // The user's input this document is handling now, if any: an event is
  // dispatched while its phase is not NONE. Input aimed at an embedded frame
  // is dispatched in that frame's document, never in this one.
  var input = null;

  function handlingInput() {
    return input !== null && input.eventPhase !== Event.NONE;
  }

  function ask(href) {
    try {
      asked.push({ href: new URL(href, document.baseURI).href, at: performance.now() });
    } catch (e) {}
  }

  function activatedLink(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; ++i) {
      var node = path[i];
      if (node && (node.tagName === 'A' || node.tagName === 'AREA') && node.hasAttribute('href'))
        return node;
    }
    return null;
  }

  ['keydown', 'keyup', 'mousedown', 'mouseup', 'pointerdown', 'pointerup', 'touchend', 'click', 'auxclick']
    .forEach(function (type) {
      window.addEventListener(type, function (event) {
        if (!event.isTrusted) return;
        input = event;
        if (type === 'click' || type === 'auxclick') {
          var link = activatedLink(event);
          if (link) ask(link.href);
        }
      }, true);
    });

  // The page moves itself while handling the user's input.
  if (window.navigation) {
    window.navigation.addEventListener('navigate', function (event) {
      if (handlingInput()) ask(event.destination.url);
    });
  }
  // The page's window.open, told by the main world (see the window-open
  // script), while handling the user's input.
  document.addEventListener('__brindlewick_window_open', function (event) {
    if (handlingInput() && typeof event.detail === 'string') ask(event.detail);
  });

  Object.defineProperty(window, '__brindlewickTakeAsked', {
    value: function (href) {
      var now = performance.now();
      asked = asked.filter(function (entry) { return now - entry.at < ASKED_MS; });
      var wanted;
      try {
        wanted = new URL(href).href;
      } catch (e) {
        return false;
      }
      for (var i = 0; i < asked.length; ++i) {
        if (asked[i].href === wanted) {
          asked.splice(i, 1);
          return true;
        }
      }
      return false;
    }
  });
})();
