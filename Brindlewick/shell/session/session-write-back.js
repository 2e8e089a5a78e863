// Writes renewed tokens into the web app's stored session. Body of a function
// of (access, refresh, userId). Never creates a session; a failure to parse or
// store is left to throw, so that the desktop sees a failed write.
var k = 'bw.auth.state.v1';
var raw = window.localStorage.getItem(k);
if (!raw)
  return 'none';
var s = JSON.parse(raw);
if (!s || !s.session)
  return 'none';
if (userId && s.user && s.user.id && s.user.id !== userId)
  return 'other-user';
s.session.access_token = access;
s.session.refresh_token = refresh;
s.updated_at = Date.now();
var value = JSON.stringify(s);
window.localStorage.setItem(k, value);
try {
  window.dispatchEvent(new StorageEvent('storage', {key: k, oldValue: raw, newValue: value, storageArea: window.localStorage}));
} catch (e) {
}
return 'ok';
