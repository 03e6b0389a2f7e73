// The web terminal's page: an 80x25 terminal (xterm.js, drawn with WebGL
// where the browser has it) on a WebSocket to velmhost serve.
//
// The wire protocol (host/websocket.h has it in full): the socket is
// <page>/ws, or <page>/ws?resume=TOKEN to come back to a call. The server
// sends one text frame first, {"bbs": NAME, "token": TOKEN}, then binary
// frames of the screen as UTF-8; the page sends the keys as binary frames
// of UTF-8. A close with 1000 (the call is over) or 4404 (no call waits
// for that token) ends the call here; a connection that merely drops is
// taken up again with the token, with growing pauses, for up to 60 s.
//
// The token is kept in this tab's sessionStorage, so a reload comes back
// to the same call. For tests, window.glombery has the terminal and the
// status; the body's data-status attribute mirrors the status.
'use strict';

(() => {
  const COLS = 80, ROWS = 25;
  const RESUME_FOR_MS = 60000;
  const FONT_MIN = 4, FONT_MAX = 48;
  const TOKEN_KEY = 'glombery.token';
  // Codes after which trying again is no use: the call ended, the server
  // went away, or it refused what this page sent.
  const FINAL_CODES = new Set([1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 4404]);
  const STATUS_TEXT = {
    connecting: 'Connecting', connected: 'Connected',
    reconnecting: 'Reconnecting', ended: 'Call ended',
  };
  // The PC's sixteen colours, as the door means them.
  const CGA = ['#000000', '#aa0000', '#00aa00', '#aa5500', '#0000aa', '#aa00aa', '#00aaaa', '#aaaaaa',
               '#555555', '#ff5555', '#55ff55', '#ffff55', '#5555ff', '#ff55ff', '#55ffff', '#ffffff'];
  const THEME_NAMES = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];

  const screen = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const bbsLine = document.getElementById('bbs');

  function theme() {
    const t = {background: CGA[0], foreground: CGA[7], cursor: CGA[7], cursorAccent: CGA[0]};
    THEME_NAMES.forEach((name, i) => {
      t[name] = CGA[i];
      t['bright' + name[0].toUpperCase() + name.slice(1)] = CGA[i + 8];
    });
    return t;
  }

  const term = new Terminal({
    cols: COLS, rows: ROWS, scrollback: 0, fontSize: 16, theme: theme(),
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    // Bold is the PC's bright colour, as on an ANSI-BBS terminal, not a heavier font.
    cursorBlink: true, drawBoldTextInBrightColors: true, fontWeightBold: 'normal', customGlyphs: true,
  });
  term.open(screen);
  let renderer = 'dom';
  try {
    const webgl = new WebglAddon.WebglAddon();
    // A lost GPU context leaves the DOM renderer drawing.
    webgl.onContextLoss(() => { webgl.dispose(); renderer = 'dom'; });
    term.loadAddon(webgl);
    renderer = 'webgl';
  } catch (e) {
    renderer = 'dom';
  }

  function screenSize() {
    const r = term.element.querySelector('.xterm-screen').getBoundingClientRect();
    return [r.width, r.height];
  }

  // The largest whole font size at which 80x25 fits the window.
  function fit() {
    const roomW = screen.clientWidth, roomH = screen.clientHeight;
    if (!roomW || !roomH) return;
    const fits = (size) => {
      term.options.fontSize = size;
      const [w, h] = screenSize();
      return w <= roomW && h <= roomH;
    };
    const [w, h] = screenSize();
    let size = Math.floor(term.options.fontSize * Math.min(roomW / w, roomH / h));
    size = Math.max(FONT_MIN, Math.min(FONT_MAX, size));
    while (size > FONT_MIN && !fits(size)) size--;
    while (size < FONT_MAX && fits(size + 1)) size++;
    term.options.fontSize = size;
  }
  let fitPending = 0;
  const fitSoon = () => { cancelAnimationFrame(fitPending); fitPending = requestAnimationFrame(fit); };
  window.addEventListener('resize', fitSoon);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', fitSoon);
  fit();

  let status = 'connecting';
  function setStatus(s) {
    status = s;
    document.body.dataset.status = s;
    statusLine.textContent = STATUS_TEXT[s];
  }

  const encoder = new TextEncoder();
  let socket = null;
  let token = sessionStorage.getItem(TOKEN_KEY);
  let fromStorage = token !== null;   // a reload's token: the call may be long over
  let droppedAt = 0;                  // when the connection was lost; 0 while it stands
  let pause = 500;

  function socketUrl() {
    const url = new URL('ws', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    if (token) url.search = '?resume=' + encodeURIComponent(token);
    return url.href;
  }

  function hello(text) {
    let m;
    try { m = JSON.parse(text); } catch (e) { return; }
    if (typeof m.bbs === 'string') {
      bbsLine.textContent = m.bbs;
      document.title = m.bbs;
    }
    if (typeof m.token === 'string') {
      token = m.token;
      sessionStorage.setItem(TOKEN_KEY, token);
    }
    fromStorage = false;
    droppedAt = 0;
    pause = 500;
  }

  function ended() {
    setStatus('ended');
    sessionStorage.removeItem(TOKEN_KEY);
    token = null;
  }

  function closed(event) {
    socket = null;
    if (event.code === 4404 && fromStorage) {
      // The call this tab had is over: start a new one.
      fromStorage = false;
      token = null;
      sessionStorage.removeItem(TOKEN_KEY);
      connect();
      return;
    }
    if (FINAL_CODES.has(event.code) || !token) return ended();
    if (!droppedAt) droppedAt = Date.now();
    const left = droppedAt + RESUME_FOR_MS - Date.now();
    if (left <= 0) return ended();
    setStatus('reconnecting');
    setTimeout(connect, Math.min(pause, left));
    pause = Math.min(pause * 2, 8000);
  }

  function connect() {
    if (status !== 'reconnecting') setStatus('connecting');
    socket = new WebSocket(socketUrl());
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => setStatus('connected');
    socket.onmessage = (event) => {
      if (typeof event.data === 'string') hello(event.data);
      else term.write(new Uint8Array(event.data));
    };
    socket.onclose = closed;
  }

  const send = (data) => {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  };
  term.onData(send);
  term.onBinary((data) => {
    if (socket && socket.readyState === WebSocket.OPEN)
      socket.send(Uint8Array.from(data, (c) => c.charCodeAt(0) & 0xff));
  });

  window.glombery = {term, status: () => status, renderer: () => renderer, fit};
  connect();
  term.focus();
})();
