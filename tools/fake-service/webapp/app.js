// The fake web app: a single-page application with the routes, the page-bridge
// use, the stored session and the links that the desktop shell relies on.
// The home shows the signed-in user's day from the fake's data. The test
// controls live on a route of their own (config.controlsPath): tests drive
// them through the buttons (data-action) or window.__fake.run(name) and read
// what reached the page from window.__log and window.__routes.
'use strict';

(() => {
  const config = window.__fakeConfig || {};
  const storageKey = 'bw.auth.state.v1';
  const consolePrefix = 'ELECTRON_MESSAGE:';
  const controlsPath = config.controlsPath || '/controls';
  const routeNames = ['/', '/inbox', '/tasks', '/chat', '/settings', '/login', controlsPath];
  const titles = {'/inbox': 'Inbox', '/tasks': 'Tasks', '/chat': 'Chat', '/settings': 'Settings', '/login': 'Sign in'};
  const integrationsPrefix = '/settings/integrations/';
  // What the shell sends to the page.
  const nativeTypes = ['command', 'auth-callback', 'captures-changed'];

  // Every delivery from the shell (sign-in callbacks, listeners, page events,
  // storage events) and every answer of a dialog, a media request, a file
  // chooser or the frame, in order: {kind, ...}.
  const log = [];
  // Every route shown: {path, query}.
  const routes = [];

  const byId = (id) => document.getElementById(id);
  const api = () => window.brindlewick;

  function record(entry) {
    log.push(entry);
    const item = document.createElement('li');
    item.textContent = JSON.stringify(entry);
    byId('log').appendChild(item);
  }

  function post(message) {
    const bridge = api();
    if (bridge)
      bridge.postMessage(message);
  }

  // --- stored session

  function readState() {
    try {
      return JSON.parse(localStorage.getItem(storageKey) || 'null');
    } catch (e) {
      return undefined; // malformed
    }
  }

  function hasSession() {
    const state = readState();
    return !!(state && state.session && typeof state.session.access_token === 'string' && state.session.access_token);
  }

  // The header names the signed-in user by the profile's name (read once per
  // access token) and carries the user's id in data-user.
  let namedToken = '';
  function showSession() {
    const raw = localStorage.getItem(storageKey);
    const state = readState();
    const header = byId('session-state');
    let text = 'signed out';
    if (state === undefined)
      text = 'unreadable session';
    else if (hasSession())
      text = 'signed in';
    header.textContent = text;
    header.dataset.user = hasSession() && state.user && typeof state.user.id === 'string' ? state.user.id : '';
    if (hasSession()) {
      const token = state.session.access_token;
      namedToken = token;
      fetch('/api/profile', {headers: {Authorization: 'Bearer ' + token}})
        .then((reply) => reply.ok ? reply.json() : {})
        .then((profile) => {
          const name = profile.full_name || profile.display_name;
          if (name && namedToken === token && hasSession())
            header.textContent = 'signed in as ' + name;
        })
        .catch(() => {});
    }
    byId('nav-sign-in').hidden = hasSession();
    byId('storage').textContent = raw === null ? '(nothing stored)' : raw;
  }

  function store(value) {
    localStorage.setItem(storageKey, typeof value === 'string' ? value : JSON.stringify(value));
    showSession();
  }

  function stateOf(tokens, overrides) {
    const state = {
      session: {access_token: tokens.access_token, refresh_token: tokens.refresh_token},
      user: {id: tokens.user.id},
      updated_at: Date.now(),
    };
    return Object.assign(state, overrides || {});
  }

  async function tokensFrom(path, body) {
    const reply = await fetch(path, {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(body || {}),
    });
    if (!reply.ok)
      throw new Error('sign-in refused: ' + reply.status);
    return reply.json();
  }

  const mintTokens = () => tokensFrom('/api/auth/demo');

  async function signInDemo() {
    byId('login-state').textContent = 'signing in…';
    store(stateOf(await mintTokens()));
    record({kind: 'signed-in', via: 'demo'});
    navigate('/');
  }

  // A provider's code landed on "/": trade it for tokens, then drop it from
  // the address.
  let exchanging = false;
  async function exchangeCode(code) {
    if (exchanging)
      return;
    exchanging = true;
    try {
      store(stateOf(await tokensFrom('/api/auth/exchange', {code})));
      record({kind: 'signed-in', via: 'code'});
      history.replaceState({}, '', '/');
      render();
    } catch (e) {
      record({kind: 'sign-in-failed', message: String(e.message || e)});
    } finally {
      exchanging = false;
    }
  }

  function openAuth(url) {
    const bridge = api();
    if (bridge)
      return bridge.openAuthUrl(url);
    location.href = url; // a plain browser runs the browser flow itself
    return Promise.resolve();
  }

  // A provider's authorization page as the browser flow reaches it: the
  // shell takes such a navigation over and runs the desktop flow instead.
  function googleWebFlowURL() {
    const origin = config.appOrigin || location.origin;
    const state = btoa(JSON.stringify({data: JSON.stringify({platform: 'web', redirectUri: ''})}))
      .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    const query = new URLSearchParams({
      client_id: 'fake-client',
      response_type: 'code',
      scope: 'openid email',
      redirect_uri: origin + '/api/auth/google/callback',
      state,
    });
    return 'https://accounts.google.com/o/oauth2/v2/auth?' + query.toString();
  }

  // --- the home: the signed-in user's day

  const shownDay = () => new Date(typeof config.now === 'number' && config.now > 0 ? config.now : Date.now());
  const pad = (n) => String(n).padStart(2, '0');
  // "YYYY-MM-DD" of a local day, as the service names days.
  const dayName = (date) => date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate());
  const timeOf = (iso) => {
    const date = new Date(iso);
    return isNaN(date) ? '' : pad(date.getHours()) + ':' + pad(date.getMinutes());
  };

  // A task's due day and time of day ("HH:MM[:SS]") on this machine's clock.
  function dueAt(day, time) {
    const [year, month, date] = String(day).split('-').map(Number);
    const [hours, minutes, seconds] = String(time).split(':').map(Number);
    return new Date(year, month - 1, date, hours, minutes, seconds || 0);
  }

  function item(text, detail, className) {
    const entry = document.createElement('li');
    if (className)
      entry.className = className;
    const title = document.createElement('span');
    title.className = 'title';
    title.textContent = text;
    entry.appendChild(title);
    if (detail) {
      const more = document.createElement('span');
      more.className = 'detail';
      more.textContent = detail;
      entry.appendChild(more);
    }
    return entry;
  }

  function fill(id, entries, empty) {
    const list = byId(id);
    list.replaceChildren(...(entries.length ? entries : [item(empty, '', 'empty')]));
  }

  function daySaying(text, signInLink) {
    const state = byId('day-state');
    state.replaceChildren(text);
    if (signInLink) {
      const link = document.createElement('a');
      link.id = 'day-sign-in';
      link.href = '/login';
      link.dataset.route = '';
      link.textContent = 'Sign in';
      state.append(' ', link, ' to see your day.');
    }
    state.hidden = false;
  }

  class SignedOut extends Error {}

  // Reads with the page's access token only: renewing is the shell's, and a
  // refresh here would spend the refresh token it holds.
  async function read(path, token) {
    const reply = await fetch('/api/' + path, {headers: {Authorization: 'Bearer ' + token}});
    if (reply.status === 401)
      throw new SignedOut();
    if (!reply.ok)
      throw new Error(path + ': ' + reply.status);
    return reply.json();
  }

  function renderDay(profile, dashboard, calendar, inbox) {
    const name = profile.display_name || profile.full_name || '';
    byId('day-state').hidden = !name;
    byId('day-state').textContent = name ? 'Hello, ' + name + '. Here is your day.' : '';

    const meetings = (calendar.events || []).map((event) => item(event.title,
      event.is_all_day ? 'all day' : timeOf(event.start_time) + '–' + timeOf(event.end_time)
        + (event.location ? ', ' + event.location : '')));
    fill('day-meetings', meetings, 'No meetings today.');

    const tasks = [];
    for (const task of dashboard.overdue || [])
      tasks.push(item(task.title, 'overdue, due ' + task.due_date, 'overdue'));
    for (const task of dashboard.today || []) {
      const done = task.status === 'completed';
      const time = task.due_time ? String(task.due_time).slice(0, 5) : '';
      const late = !done && time && dueAt(task.due_date, task.due_time) < shownDay();
      tasks.push(item(task.title, done ? 'done' : late ? 'late, due ' + time : time ? 'due ' + time : 'today',
                      done ? 'done' : late ? 'overdue' : ''));
    }
    fill('day-tasks', tasks, 'Nothing due today.');

    const items = inbox.items || [];
    const unread = items.filter((entry) => entry.is_read === false).length;
    byId('day-inbox-count').textContent = items.length
      ? unread + ' unread of the latest ' + items.length + (inbox.has_more ? ', and more' : '') + '.'
      : '';
    fill('day-inbox', items.slice(0, 5).map((entry) => item(entry.title,
      (entry.integration || '').replace(/_/g, ' ') + (entry.received_at ? ', ' + timeOf(entry.received_at) : ''))),
      'Your inbox is empty.');
    byId('day').hidden = false;
  }

  // The day the fake serves (its clock, on this machine's calendar).
  let dayLoads = 0;
  async function showDay() {
    const load = ++dayLoads;
    const date = shownDay();
    byId('day-title').textContent = date.toLocaleDateString(undefined, {weekday: 'long', day: 'numeric', month: 'long'});
    byId('day').hidden = true;
    const state = readState();
    if (!hasSession()) {
      daySaying(state === undefined ? 'Your session could not be read.' : 'You are signed out.', true);
      return;
    }
    daySaying('Loading your day…', false);
    const token = state.session.access_token;
    const start = new Date(date.getFullYear(), date.getMonth(), date.getDate());
    const end = new Date(date.getFullYear(), date.getMonth(), date.getDate() + 1);
    try {
      const [profile, dashboard, calendar, inbox] = await Promise.all([
        read('profile', token),
        read('tasks/dashboard?date=' + dayName(date), token),
        read('calendar/events/range?start=' + encodeURIComponent(start.toISOString())
             + '&end=' + encodeURIComponent(end.toISOString()), token),
        read('inbox?limit=20', token),
      ]);
      if (load === dayLoads && location.pathname === '/')
        renderDay(profile, dashboard, calendar, inbox);
    } catch (e) {
      if (load !== dayLoads)
        return;
      if (e instanceof SignedOut)
        daySaying('Your session has ended.', true);
      else
        daySaying('Your day could not be loaded. Try again later.', false);
    }
  }

  // --- routes

  function navigate(path) {
    history.pushState({}, '', path);
    render();
  }

  function render() {
    const path = location.pathname;
    const query = location.search;
    const params = new URLSearchParams(query);
    routes.push({path, query});

    const integration = path.startsWith(integrationsPrefix) && path.length > integrationsPrefix.length;
    const known = routeNames.includes(path) || integration;
    document.body.dataset.route = known ? path : 'unknown';
    byId('route').textContent = integration
      ? 'Integration ' + decodeURIComponent(path.slice(integrationsPrefix.length))
      : (titles[path] || (known ? '' : 'Page not found'));
    byId('query').textContent = query;
    byId('provider').textContent = path.startsWith(integrationsPrefix)
      ? 'integration ' + decodeURIComponent(path.slice(integrationsPrefix.length)) + ': ' + (params.get('status') || 'not connected')
      : '';
    byId('where-details').hidden = !query && !byId('provider').textContent;
    byId('home').hidden = path !== '/';
    byId('controls').hidden = path !== controlsPath;
    byId('where').hidden = path === '/' || path === controlsPath;
    byId('login-panel').hidden = path !== '/login';
    if (path === controlsPath) {
      showFrame();
      runFromQuery(params);
    }
    showSession();

    if (path === '/' && params.get('code')) {
      exchangeCode(params.get('code'));
      return;
    }
    if (config.autoSignIn && !hasSession()) {
      if (path !== '/login')
        navigate('/login');
      else
        signInDemo().catch((e) => { byId('login-state').textContent = String(e.message || e); });
      return;
    }
    if (path === '/')
      showDay();
  }

  // --- what the buttons do

  const themes = {
    light: () => { document.documentElement.classList.remove('dark'); document.documentElement.removeAttribute('data-bw-theme'); },
    dark: () => { document.documentElement.classList.add('dark'); document.documentElement.removeAttribute('data-bw-theme'); },
    charcoal: () => { document.documentElement.classList.add('dark'); document.documentElement.setAttribute('data-bw-theme', 'charcoal'); },
    night: () => { document.documentElement.classList.add('dark'); document.documentElement.setAttribute('data-bw-theme', 'night'); },
  };

  // The frame of the second origin loads with the controls, not before.
  function showFrame() {
    const frame = byId('foreign-frame');
    if (frame.getAttribute('src'))
      return;
    const frameOrigin = new URLSearchParams(location.search).get('frame') === 'same' ? '' : (config.foreignOrigin || '');
    frame.src = frameOrigin + '/frame';
  }

  function askFrame(command) {
    const frame = byId('foreign-frame');
    if (frame.contentWindow)
      frame.contentWindow.postMessage({command}, '*');
  }

  function askMicrophone() {
    if (!navigator.mediaDevices) {
      record({kind: 'media', frame: 'main', outcome: 'unavailable'});
      return Promise.resolve();
    }
    return navigator.mediaDevices.getUserMedia({audio: true}).then(
      (stream) => {
        stream.getTracks().forEach((track) => track.stop());
        record({kind: 'media', frame: 'main', outcome: 'granted'});
      },
      (error) => record({kind: 'media', frame: 'main', outcome: error.name}));
  }

  const actions = {
    // Page to shell, one per message type.
    'post-capture-saved': () => post({type: 'capture-saved'}),
    'post-capture-closed': () => post({type: 'capture-closed'}),
    'post-theme-changed': () => post({type: 'theme-changed', payload: {theme: 'night', source: 'web'}}),
    'post-badge': () => post({type: 'badge', payload: {count: 3}}),
    'post-notify': () => post({type: 'notify', payload: {title: 'Review ready', body: 'Three items wait for you.', path: '/inbox'}}),
    'post-open-main': () => post({type: 'open-main', payload: {path: '/tasks'}}),
    'post-open-auth-url': () => openAuth('/api/auth/google'),
    'post-unknown': () => post({type: 'fake-unknown-type', payload: {anything: true}}),
    // Bodies the shell must drop or repair.
    'post-numeric-type': () => post({type: 5}),
    'post-object-type': () => post({type: {}, payload: {count: 1}}),
    'post-string-payload': () => post({type: 'notify', payload: 'x'}),
    'post-no-message': () => { const bridge = api(); if (bridge) { bridge.postMessage(); bridge.postMessage(null); bridge.postMessage({}); } },
    // The console form.
    'console-badge': () => console.log(consolePrefix + JSON.stringify({type: 'badge', count: 3})),
    'console-not-json': () => console.log(consolePrefix + '{not json'),
    'console-no-type': () => console.log(consolePrefix + JSON.stringify({count: 4})),
    // Look.
    'theme-light': themes.light,
    'theme-dark': themes.dark,
    'theme-charcoal': themes.charcoal,
    'theme-night': themes.night,
    'theme-toggle-dark': () => document.documentElement.classList.toggle('dark'),
    // Stored-session fixtures.
    'storage-signed-in': async () => store(stateOf(await mintTokens())),
    'storage-signed-out': () => { localStorage.removeItem(storageKey); showSession(); },
    'storage-malformed': () => store('{"session": {"access_token": '),
    'storage-json-null': () => store('null'),
    'storage-numeric-refresh': async () => {
      const state = stateOf(await mintTokens());
      state.session.refresh_token = 12345;
      store(state);
    },
    'storage-no-user-id': async () => {
      const state = stateOf(await mintTokens());
      delete state.user;
      store(state);
    },
    // Sign-in.
    'sign-in-demo': signInDemo,
    'sign-in-google': () => openAuth('/api/auth/google'),
    'sign-in-apple': () => openAuth('/api/auth/apple'),
    'sign-in-google-web': () => { location.href = googleWebFlowURL(); },
    'connect-slack': () => openAuth('/api/auth/slack?redirect_uri=' + encodeURIComponent('brindlewick://auth/slack')),
    // New windows.
    'open-app-window': () => { record({kind: 'window-open', opened: window.open('/inbox') !== null}); },
    'open-external-window': () => { record({kind: 'window-open', opened: window.open('https://example.com/opened') !== null}); },
    'open-ftp-window': () => { record({kind: 'window-open', opened: window.open('ftp://example.com/file.txt') !== null}); },
    // Dialogs and media.
    'alert': () => { alert('Hello from the web app'); record({kind: 'alert-closed'}); },
    'confirm': () => record({kind: 'confirm', result: confirm('Delete this task?')}),
    'media': askMicrophone,
    // The frame of another site.
    'frame-post': () => askFrame('post'),
    'frame-deep-link': () => askFrame('deep-link'),
    'frame-top-deep-link': () => askFrame('top-deep-link'),
    'frame-media': () => askFrame('media'),
  };

  // Runs a button's action; resolves when it is done (a fixture that mints
  // tokens waits for the fake).
  function run(name) {
    const action = actions[name];
    if (!action)
      return Promise.reject(new Error('no action ' + name));
    return Promise.resolve().then(action);
  }

  // `/controls?run=NAME` presses that button once, when the page loads with
  // it: for tests that reach the page only from outside (a link the program
  // is started with on a real desktop), where no script runs in the page.
  // With `&on=blur` it waits until the page first loses the focus (the user
  // went to another window), then `&delay=MS` (none by default).
  let ranFromQuery = false;
  function runFromQuery(params) {
    const name = params.get('run');
    if (!name || ranFromQuery)
      return;
    ranFromQuery = true;
    const delay = Math.max(0, Number(params.get('delay')) || 0);
    const press = () => setTimeout(() => {
      run(name).catch((e) => record({kind: 'action-failed', action: name, message: String(e.message || e)}));
    }, delay);
    if (params.get('on') === 'blur')
      window.addEventListener('blur', press, {once: true});
    else
      press();
  }

  // --- wiring

  function listenToTheShell() {
    const bridge = api();
    byId('bridge-state').textContent = bridge
      ? 'page bridge: ' + [bridge.platform, bridge.shell, bridge.version, bridge.getPlatform()].join(' ')
      : 'no page bridge';
    for (const type of nativeTypes)
      window.addEventListener('brindlewick:' + type, (event) => record({kind: 'event', type, payload: event.detail}));
    if (!bridge)
      return;
    bridge.onAuthCallback((payload) => record({kind: 'auth-callback', payload}));
    for (const type of nativeTypes)
      bridge.on(type, (payload) => record({kind: 'listener', type, payload}));
  }

  window.__log = log;
  window.__routes = routes;
  window.__fake = Object.freeze({config, run, actions: Object.keys(actions), navigate, storageKey});

  listenToTheShell();
  window.addEventListener('storage', (event) => {
    record({kind: 'storage', key: event.key, oldValue: event.oldValue, newValue: event.newValue});
    // Signed in or out elsewhere: the home follows.
    if (event.key === storageKey && location.pathname === '/')
      showDay();
  });
  window.addEventListener('popstate', render);
  window.addEventListener('message', (event) => {
    if (event.source === byId('foreign-frame').contentWindow)
      record({kind: 'frame', origin: event.origin, data: event.data});
  });
  document.addEventListener('click', (event) => {
    const button = event.target.closest('[data-action]');
    if (button) {
      run(button.dataset.action).catch((e) => record({kind: 'action-failed', action: button.dataset.action, message: String(e.message || e)}));
      return;
    }
    const link = event.target.closest('a[data-route]');
    if (link && !event.ctrlKey && !event.metaKey && !event.shiftKey && event.button === 0) {
      event.preventDefault();
      navigate(link.getAttribute('href'));
    }
  });
  for (const id of ['file-one', 'file-many', 'file-folder'])
    byId(id).addEventListener('change', (event) =>
      record({kind: 'files', input: id, names: Array.from(event.target.files).map((file) => file.name)}));

  byId('google-web-flow').href = googleWebFlowURL();

  render();
})();
