// Starts the tplex language server (`tplex lsp`, over standard input and
// output) for tplex documents. Highlighting, comments, brackets and folding
// come from the grammar and the language configuration and work without it.
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

function activate(context) {
    const settings = vscode.workspace.getConfiguration('tplex');
    if (!settings.get('languageServer', true)) return undefined;
    const command = settings.get('path', 'tplex');
    client = new LanguageClient('tplex', 'tplex language server',
        { command, args: ['lsp'], transport: TransportKind.stdio },
        { documentSelector: [{ scheme: 'file', language: 'tplex' }, { scheme: 'untitled', language: 'tplex' }] });
    context.subscriptions.push(client);
    return client.start().catch((error) => {
        vscode.window.showWarningMessage(`tplex: '${command} lsp' did not start (${error.message || error}); ` +
            'highlighting works without it. Set tplex.path to a tplex with a language server.');
    });
}

function deactivate() {
    return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
