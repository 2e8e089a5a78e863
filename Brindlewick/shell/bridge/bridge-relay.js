// The relay of the desktop shell's page bridge. It runs in an isolated script
// world that alone holds the web channel, so the page cannot reach native
// code except through the event the page API dispatches. qwebchannel.js is
// placed before this text; the native side replaces the marked literal.
(function () {
  'use strict';
  var origins = /*BW:ORIGINS*/[];
  if (origins.indexOf(window.location.origin) < 0) return;

  // Must match the page API's event name.
  var POST_EVENT = '__brindlewick_post';
  var pending = [];
  var handler = null;

  document.addEventListener(POST_EVENT, function (event) {
    // Objects do not cross script worlds; the message travels as JSON text.
    if (typeof event.detail !== 'string') return;
    if (handler) handler.postMessage(event.detail);
    else pending.push(event.detail);
  });

  new QWebChannel(qt.webChannelTransport, function (channel) {
    handler = channel.objects[/*BW:CHANNEL*/'brindlewick'];
    pending.forEach(function (text) { handler.postMessage(text); });
    pending = [];
  });
})();
