// Tells the shell's isolated world in the main frame of each window.open of
// the page, before the engine opens it: the engine names neither the frame
// nor the moment it came from. Embedded frames have a window.open of their
// own, which this does not touch.
(function () {
  'use strict';
  var open = window.open;
  window.open = function (url) {
    if (url !== undefined && url !== '') {
      try {
        document.dispatchEvent(new CustomEvent('__brindlewick_window_open',
                                               { detail: new URL(String(url), document.baseURI).href }));
      } catch (e) {}
    }
    return open.apply(this, arguments);
  };
})();
