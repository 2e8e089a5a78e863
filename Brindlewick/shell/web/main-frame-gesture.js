// Watches the user's input in the main frame's document, from the isolated
// world that neither the page's scripts nor its embedded frames can reach.
// The engine does not say which frame asked for a navigation or a window;
// the shell asks this script whether the user's latest gesture went to the
// top-level document and no embedded frame can still hold one.
(function () {
  'use strict';
  // The engine keeps a frame's gesture alive for this long.
  var GESTURE_MS = 5000;
  var lastInput = -Infinity;
  var focusInFrame = false;
  var frameFocusEnded = -Infinity;

  function isFrame(element) {
    return !!element && /^(IFRAME|FRAME|OBJECT|EMBED)$/.test(element.tagName);
  }

  // Input aimed at an embedded frame is dispatched in that frame's document,
  // never in this one.
  ['keydown', 'mousedown', 'pointerdown', 'touchend'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (event.isTrusted) lastInput = performance.now();
    }, true);
  });
  // Focus that leaves this document for one of its frames leaves an
  // embedded frame as the element in focus.
  window.addEventListener('blur', function () {
    setTimeout(function () {
      if (isFrame(document.activeElement)) focusInFrame = true;
    }, 0);
  });
  window.addEventListener('focus', function () {
    if (focusInFrame) frameFocusEnded = performance.now();
    focusInFrame = false;
  });

  Object.defineProperty(window, '__brindlewickMainFrameGesture', {
    value: function () {
      if (focusInFrame || isFrame(document.activeElement)) return false;
      var now = performance.now();
      return now - lastInput < GESTURE_MS && now - frameFocusEnded >= GESTURE_MS;
    }
  });
})();
