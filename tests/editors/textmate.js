// The TextMate grammar under vscode-textmate and vscode-oniguruma, the
// engine VS Code uses: the innermost scope at each case of cases.txt, and
// every file given tokenized with no gap (each character that is not blank
// in a scope of its own) and nothing invalid.
//
//   NODE_PATH=node_modules node textmate.js GRAMMAR CASES_DIR FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const [grammarPath, casesDir, ...files] = process.argv.slice(2);
let failed = 0;
const fail = (what) => { failed++; console.log(`FAILED: ${what}`); };

// Each line of TEXT as its tokens: [{text, scopes}].
function tokenize(grammar, text) {
    let state = textmate.INITIAL;
    return text.split('\n').map((line) => {
        const r = grammar.tokenizeLine(line, state);
        state = r.ruleStack;
        return r.tokens.map((t) => ({ start: t.startIndex, text: line.slice(t.startIndex, t.endIndex), scopes: t.scopes }));
    });
}

async function main() {
    const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new textmate.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
            createOnigString: (s) => new oniguruma.OnigString(s),
        }),
        loadGrammar: async () => textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath),
    });
    const grammar = await registry.loadGrammar('source.tplex');

    const source = fs.readFileSync(path.join(casesDir, 'cases.tpl'), 'utf8');
    const lines = tokenize(grammar, source), text = source.split('\n');
    for (const c of fs.readFileSync(path.join(casesDir, 'cases.txt'), 'utf8').split('\n')) {
        const [line, needle, , scope] = c.split(' ');
        if (!scope || line.startsWith('#')) continue;
        const at = text[line - 1].indexOf(needle);
        const token = lines[line - 1].find((t) => t.start <= at && at < t.start + t.text.length);
        const got = token ? token.scopes[token.scopes.length - 1] : 'no token';
        if (got !== scope) fail(`line ${line} '${needle}': ${got}, expected ${scope}`);
    }
    for (const file of files) {
        tokenize(grammar, fs.readFileSync(file, 'utf8')).forEach((tokens, i) => {
            for (const t of tokens) {
                if (t.scopes.length < 2 && t.text.trim() !== '') fail(`${file}:${i + 1}: '${t.text}' in no scope`);
                if (t.scopes.some((s) => s.startsWith('invalid'))) fail(`${file}:${i + 1}: '${t.text}' invalid`);
            }
        });
    }
    console.log(`${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
}
main().catch((e) => { console.log(`FAILED: ${e.stack}`); process.exit(1); });
