// The VS Code extension: manifest, comment, bracket and folding rules, and
// activate() starting `tplex lsp` (vscode and the language client stubbed).
//
//   node vscode.js EXTENSION_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const Module = require('module');

const dir = process.argv[2];
let failed = 0;
const check = (ok, what) => { if (!ok) { failed++; console.log(`FAILED: ${what}`); } };
const read = (file) => JSON.parse(fs.readFileSync(path.join(dir, file), 'utf8'));

const manifest = read('package.json');
const language = manifest.contributes.languages[0], grammar = manifest.contributes.grammars[0];
check(language.id === 'tplex' && language.extensions.includes('.tpl'), 'the language tplex for *.tpl');
check(fs.existsSync(path.join(dir, grammar.path)) && read(grammar.path).scopeName === grammar.scopeName,
    'the grammar file and its scope');
const config = read(language.configuration);
check(config.comments.lineComment === '//' && config.comments.blockComment.join(' ') === '/* */', 'comment rules');
check(['{}', '[]', '()'].every((b) => config.brackets.some((p) => p.join('') === b)), 'bracket rules');
const [start, end] = [config.folding.markers.start, config.folding.markers.end].map((r) => new RegExp(r));
check(start.test('#ifdef TRACE') && start.test('  IFNDEF X') && end.test('#endif') && !start.test('#endif'),
    'folding from #ifdef/#ifndef to #endif');

let started = null;
const settings = { path: '/opt/tplex/bin/tplex' };
const stubs = {
    vscode: {
        workspace: { getConfiguration: (s) => ({ get: (key, fallback) => (s === 'tplex' && key in settings ? settings[key] : fallback) }) },
        window: { showWarningMessage: () => {} },
    },
    'vscode-languageclient/node': {
        TransportKind: { stdio: 0 },
        LanguageClient: class {
            constructor(id, name, server, client) { started = { id, server, client }; }
            start() { return Promise.resolve(); }
            stop() { return Promise.resolve(); }
        },
    },
};
const load = Module._load;
Module._load = (request, ...rest) => (request in stubs ? stubs[request] : load(request, ...rest));
const extension = require(path.resolve(dir, manifest.main));
const context = { subscriptions: [] };
extension.activate(context).then(() => {
    check(started && started.server.command === settings.path && started.server.args.join(' ') === 'lsp',
        `activate starts '${settings.path} lsp': ${JSON.stringify(started && started.server)}`);
    check(context.subscriptions.length === 1 && started.client.documentSelector.every((s) => s.language === 'tplex'),
        'for tplex documents, disposed with the extension');
    console.log(`${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
});
