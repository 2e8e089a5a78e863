// The web app's session as the desktop reads it. Body of a function without
// arguments; the answer is a plain object.
try {
  var raw = window.localStorage.getItem('bw.auth.state.v1');
  if (!raw)
    return {state: 'none'};
  var s = JSON.parse(raw);
  var session = s && s.session;
  if (!session || typeof session.access_token !== 'string' || session.access_token === '')
    return {state: 'none'};
  return {
    state: 'ok',
    access: session.access_token,
    refresh: typeof session.refresh_token === 'string' ? session.refresh_token : null,
    userId: s.user && typeof s.user.id === 'string' ? s.user.id : null,
    updatedAt: typeof s.updated_at === 'number' ? s.updated_at : 0
  };
} catch (e) {
  return {state: 'error'};
}
