// tplex lsp driven as an editor drives it: a client built on the protocol's
// own packages (vscode-languageserver-protocol over vscode-jsonrpc) runs the
// server as a process and waits on what it sends, never on time.
//   node client_test.js TPLEX     (the packages on NODE_PATH)
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const test = require('node:test');
const assert = require('node:assert');
const rpc = require('vscode-languageserver-protocol/node');

const tplex = process.argv[2];
const uri = 'file:///nowhere/main.tpl';

// Items as they come; next(match) gives the first that matches, now or later.
class Inbox {
  constructor() { this.items = []; this.waiting = []; }
  push(item) {
    const w = this.waiting.findIndex((w) => w.match(item));
    if (w >= 0) this.waiting.splice(w, 1)[0].resolve(item); else this.items.push(item);
  }
  next(match) {
    const i = this.items.findIndex(match);
    if (i >= 0) return Promise.resolve(this.items.splice(i, 1)[0]);
    return new Promise((resolve) => this.waiting.push({ match, resolve }));
  }
}

// Servers a failed test left running end with the tests.
const servers = [];
test.after(() => servers.forEach((child) => child.kill()));

// A server and a protocol connection on its standard input and output.
function start() {
  const child = spawn(tplex, ['lsp'], { stdio: ['pipe', 'pipe', 'pipe'] });
  servers.push(child);
  child.stderr.resume();  // its log
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  const dead = exited.then((code) => { throw new Error(`the server exited (${code})`); });
  dead.catch(() => {});
  const publications = new Inbox();
  const unanswerable = new Inbox();  // answers with id null: to what was no message
  const logger = {
    error: (m) => m.includes('without id') && unanswerable.push(JSON.parse(m.slice(m.indexOf('{')))),
    warn() {}, info() {}, log() {},
  };
  const conn = rpc.createProtocolConnection(new rpc.StreamMessageReader(child.stdout),
    new rpc.StreamMessageWriter(child.stdin), logger);
  conn.onNotification(rpc.PublishDiagnosticsNotification.type, (p) => publications.push(p));
  conn.onError(() => {});
  conn.listen();
  const s = {
    child, conn, exited,
    until: (promise) => Promise.race([promise, dead]),
    raw: (bytes) => new Promise((resolve) => child.stdin.write(bytes, resolve)),
    initialize: (processId = process.pid) => s.until(conn.sendRequest(rpc.InitializeRequest.type,
      { processId, rootUri: null, capabilities: { general: { positionEncodings: ['utf-16'] } } })),
    // The diagnostics published for a version of the document.
    published: (version, of = uri) =>
      s.until(publications.next((p) => p.uri === of && p.version === version)),
    open: (text, version = 1, of = uri) => conn.sendNotification(rpc.DidOpenTextDocumentNotification.type,
      { textDocument: { uri: of, languageId: 'tpl', version, text } }),
    edit: (version, range, text, of = uri) => conn.sendNotification(rpc.DidChangeTextDocumentNotification.type,
      { textDocument: { uri: of, version }, contentChanges: [{ range, text }] }),
    request: (type, params) => s.until(conn.sendRequest(type, params)),
    unanswerable: (code) => s.until(unanswerable.next((e) => e.code === code)),
    // The server still answers: an unknown request gets method not found.
    answers: () => assert.rejects(s.until(conn.sendRequest('tplex/unknown')), { code: -32601 }),
    notify: (type, params) => conn.sendNotification(type, params),
  };
  return s;
}

async function stop(s) {
  await s.until(s.conn.sendRequest(rpc.ShutdownRequest.type));
  await s.notify(rpc.ExitNotification.type);
  assert.equal(await s.exited, 0);
  s.conn.dispose();
}

// Answers, codes and the exit status in memory: tests/lsp/server_test.cpp.
test('lifecycle: end of input, the client process', async () => {
  let s = start();
  await s.initialize();
  s.child.stdin.end();
  assert.equal(await s.exited, 1);

  const client = spawn(process.execPath, ['-e', 'setInterval(() => {}, 1 << 30)']);
  s = start();
  await s.initialize(client.pid);
  client.kill();
  assert.equal(await s.exited, 1);
});

const span = (line, from, to) => ({ start: { line, character: from }, end: { line, character: to } });
const short = (d) => `${d.range.start.line}:${d.range.start.character}-${d.range.end.character} ${d.code} ${d.message}`;

test('text sync and diagnostics: of the version sent, fixed by an edit, through an unsaved include',
  { timeout: 120000 }, async () => {
  const s = start();
  await s.initialize();
  await s.open('STATE s;\r\nSTATE /* \u00e9 */ @;\n', 3);
  assert.deepEqual((await s.published(3)).diagnostics.map(short), ['1:14-15 0xd3470207 Bad Character']);
  await s.edit(4, span(1, 14, 15), 'x');
  assert.deepEqual((await s.published(4)).diagnostics, []);

  const inc = 'file:///nowhere/inc.tpl';
  await s.open('STATE t;\n', 1, inc);
  await s.published(1, inc);
  await s.edit(5, span(0, 0, 0), '#include "inc.tpl"\n');
  assert.deepEqual((await s.published(5)).diagnostics, []);
  await s.edit(2, span(0, 6, 6), '@', inc);  // unsaved: only the editor has it
  assert.deepEqual((await s.published(5)).diagnostics.map(short),
    ['0:9-18 0xd3470207 In included file: Bad Character']);
  await s.notify(rpc.DidSaveTextDocumentNotification.type, { textDocument: { uri } });
  await s.published(5);
  await s.notify(rpc.DidChangeTextDocumentNotification.type,
    { textDocument: { uri, version: 6 }, contentChanges: [{ range: span(0, 0, 1), text: 'c' }, { text: '@' }] });
  assert.deepEqual((await s.published(6)).diagnostics.map(short), ['0:0-1 0xd3470207 Bad Character']);
  await s.notify(rpc.DidCloseTextDocumentNotification.type, { textDocument: { uri } });
  await s.published(undefined);
  await stop(s);
});

// Jumps and hovers come from the features; a server without them says so.
test('definition and hover of a defined name', { timeout: 120000 }, async (t) => {
  const s = start();
  const { capabilities } = await s.initialize();
  if (!capabilities.definitionProvider || !capabilities.hoverProvider) {
    await stop(s);
    return t.skip('skipped: no definition provider');
  }
  // The name is defined in an included buffer that only the editor has.
  const inc = 'file:///nowhere/inc.tpl';
  await s.open('\n#define LIMIT 42\n', 1, inc);
  await s.published(1, inc);
  await s.open('#include "inc.tpl"\nSTATE s; LIMIT\n');
  await s.published(1);
  const at = (line, character) => ({ textDocument: { uri }, position: { line, character } });
  const target = async (position) => {
    const found = [].concat(await s.request(rpc.DefinitionRequest.type, position))[0];
    return `${found.uri ?? found.targetUri}:${(found.range ?? found.targetRange).start.line}`;
  };
  assert.equal(await target(at(1, 11)), `${inc}:1`);  // the name: its #define
  assert.equal(await target(at(0, 12)), `${inc}:0`);  // the #include: its file
  const hover = await s.request(rpc.HoverRequest.type, at(1, 11));
  assert.match(JSON.stringify(hover.contents), /42/);
  await stop(s);
});

test('hostile input: each is answered or skipped, and the server goes on', async () => {
  const s = start();
  await s.initialize();
  const cases = [
    ['malformed header', Buffer.from('Content-Length: 12x\r\n\r\n{}'), -32700],
    ['a Content-Length of 4 GiB', Buffer.from('Content-Length: 4294967296\r\n\r\n'), -32600],
  ];
  for (const [name, bytes, code] of cases) {
    await s.raw(bytes);
    await s.unanswerable(code).catch((e) => assert.fail(`${name}: ${e.message}`));
    await s.answers();
  }
  await s.notify(rpc.DidChangeTextDocumentNotification.type,
    { textDocument: { uri, version: '2' }, contentChanges: 5 });  // wrongly typed: ignored
  await s.answers();

  await s.open('#ifdef X\n#', 0);  // a half-typed directive
  await s.published(0);
  await s.answers();
  await s.open('');
  for (let v = 2; v <= 10001; ++v) {
    const at = { line: v % 7, character: v % 5 };
    s.notify(rpc.DidChangeTextDocumentNotification.type,
      { textDocument: { uri, version: v }, contentChanges: [{ range: { start: at, end: at }, text: 'a\n' }] });
  }
  await s.published(10001);
  await s.answers();

  const big = 'STATE s; /* ' + 'x'.repeat(80) + ' */\n';
  await s.notify(rpc.DidOpenTextDocumentNotification.type,
    { textDocument: { uri, languageId: 'tpl', version: 20000, text: big.repeat((10 << 20) / big.length) } });
  await s.published(20000);
  await s.answers();
  const peak = fs.readFileSync(`/proc/${s.child.pid}/status`, 'utf8').match(/VmHWM:\s*(\d+)/)[1];
  console.log(`# peak memory after 10,000 edits and a 10 MiB document: ${Math.round(peak / 1024)} MiB`);
  if (!process.env.TPLEX_SANITIZE) assert.ok(peak < 150 * 1024, `peak memory ${peak} KiB`);
  await stop(s);
});
