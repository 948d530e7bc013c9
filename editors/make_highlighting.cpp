// Writes the editors' highlighting from what the lexer itself knows, so that
// it cannot drift from the lexer: the reserved words and hash words as the
// dictionary holds them after sc_lex_init, the one-character operators and
// the characters that start no token as sc_next_token classifies each
// character, and the two-character operators of TPLEX_OPERATOR_PAIRS. The
// rules for numbers, strings, PDF strings, character literals and comments
// are the token scanner's, written out below.
//
//   make_highlighting VIM_SYNTAX_FILE TEXTMATE_GRAMMAR
//
// Both files are committed; the test highlighting_current regenerates them
// and fails on any difference. `cmake --build BUILD --target highlighting`
// writes them into the source tree. A scratch file VIM_SYNTAX_FILE.probe is
// made and removed on the way.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tplex/lexer.h"
#include "tplex/services.h"

namespace {

struct Vocabulary {
    std::set<std::string> reserved_words;  // words only: <= >= /= are operators
    std::set<std::string> hash_words;
    std::string single_operators;  // in character order
    std::string bad_characters;    // ASCII characters that start no token
    std::vector<std::string> operator_pairs;
};

bool fail(const std::string &what) {
    std::cerr << "make_highlighting: " << what << "\n";
    return false;
}

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The dictionary after sc_lex_init, as tplex_dict_list prints it on standard
// output ("\n%4d   %-15s   %s" per entry), captured in the scratch file.
bool read_keywords(const std::string &scratch, Vocabulary &v) {
    if (sc_lex_init() < 0) return fail("sc_lex_init failed");
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int capture = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || capture < 0 || dup2(capture, STDOUT_FILENO) < 0)
        return fail("cannot capture the dictionary listing in " + scratch);
    tplex_dict_list(1, 0);
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(capture);
    lex_free();

    std::ifstream listing(scratch);
    std::string line;
    while (std::getline(listing, line)) {
        if (line.size() <= 25) continue;
        const std::string kind = line.substr(7, 15), word = line.substr(25);
        if (kind.rfind("Reserved Word", 0) == 0 && is_letter(word[0]))
            v.reserved_words.insert(word);
        else if (kind.rfind("Hash Word", 0) == 0)
            v.hash_words.insert(word);
    }
    if (v.reserved_words.empty() || v.hash_words.empty())
        return fail("no reserved words or hash words in the dictionary listing");
    return true;
}

// The lexer's first two results for a file holding c, a blank and a word:
// the first one's value, and whether the second is that word (so c alone
// made the first: a lone quote fails with Bad Character too, but only after
// taking the blank and the word as its character and closing quote).
status_code probe(const std::string &scratch, char c, int32_t &value, bool &alone) {
    std::FILE *f = std::fopen(scratch.c_str(), "wb");
    if (f == nullptr) return TPLEX_CANNOT_OPEN_SOURCE;
    std::fputc(c, f);
    std::fputs(" A\n", f);
    std::fclose(f);
    token_record *token = nullptr;
    status_code r = sc_lex_init();
    if (r >= 0) {
        sc_lex_setup(&token, nullptr, nullptr, nullptr, nullptr);
        r = sc_lex_init_file(scratch.c_str());
    }
    if (r >= 0) {
        r = sc_next_token();
        value = token->value;
        alone = sc_next_token() == tk_new_identifier && std::strcmp(token->text, "A") == 0;
    }
    sg_closesources();
    lex_free();
    return r;
}

// Every ASCII character but the blanks, the line end and the two that text
// mode reads as something else (carriage return, 0x1A), put to the lexer.
bool classify_characters(const std::string &scratch, Vocabulary &v) {
    for (int c = 1; c < 128; ++c) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x1A) continue;
        int32_t value = 0;
        bool alone = false;
        const status_code r = probe(scratch, static_cast<char>(c), value, alone);
        if (r == TPLEX_CANNOT_OPEN_SOURCE) return fail("cannot write " + scratch);
        if (r == tk_operator && value == c && alone) v.single_operators += static_cast<char>(c);
        if (r == TPLEX_BAD_CHARACTER && alone) v.bad_characters += static_cast<char>(c);
    }
#define TPLEX_PAIR_SPELLING(name, value, c1, c2) v.operator_pairs.push_back({c1, c2});
    TPLEX_OPERATOR_PAIRS(TPLEX_PAIR_SPELLING)
#undef TPLEX_PAIR_SPELLING
    return !v.single_operators.empty() || fail("no one-character operators found");
}

std::string hex(int c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", c & 0xFF);
    return buffer;
}

// A character inside a [...] class: Vim takes \ ] ^ - escaped and everything
// else literally (even after a backslash); Oniguruma needs [ escaped too.
std::string class_char(char c, bool vim) {
    if (c < 0x21 || c == 0x7F) return hex(c);
    if (std::strchr(vim ? "\\]^-" : "\\]^-[", c) != nullptr) return std::string("\\") + c;
    return std::string(1, c);
}

std::string char_class(const std::string &chars, bool vim) {
    std::string out = "[";
    for (char c : chars) out += class_char(c, vim);
    return out + "]";
}

// A literal text in a pattern: each character that the engine gives a
// meaning escaped with a backslash.
std::string literal(const std::string &text, const char *special) {
    std::string out;
    for (char c : text)
        out += std::strchr(special, c) != nullptr ? std::string("\\") + c : std::string(1, c);
    return out;
}
const char *const vim_special = ".*[]~^$\\";
const char *const oniguruma_special = ".*+?()[]{}^$|\\";

std::string join(const std::set<std::string> &words, const char *separator) {
    std::string out;
    for (const std::string &w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string vim_syntax(const Vocabulary &v) {
    std::string pairs, hash_words;
    for (const std::string &p : v.operator_pairs)
        pairs += (pairs.empty() ? "" : "\\|") + literal(p, vim_special);
    for (const std::string &w : v.hash_words)
        hash_words += (hash_words.empty() ? "" : "\\|") + lower(w);
    std::ostringstream out;
    out << "\" Vim syntax file\n"
           "\" Language: tplex templates (*.tpl)\n"
           "\" Generated by editors/make_highlighting.cpp from the lexer's own word lists\n"
           "\" and character classes: do not edit (cmake --build BUILD --target highlighting).\n"
           "if exists('b:current_syntax')\n  finish\nendif\n"
           "let s:cpo_save = &cpo\nset cpo&vim\n\n"
           "syn case ignore\nsyn iskeyword 48-57,65-90,97-122,_\nsyn sync fromstart\n\n"
           "\" Where two items start at one place the later one wins; keywords win over both.\n"
           "syn match tplexBadChar \""
        << char_class(v.bad_characters, true)
        << "\"\nsyn match tplexBadChar \"[^\\x01-\\x7f]\"\n"
           "syn match tplexOperator \""
        << char_class(v.single_operators, true) << "\"\nsyn match tplexOperator \"" << pairs
        << "\"\nsyn match tplexBadChar \"\\*/\"\n"
           "syn match tplexIdentifier \"\\a\\w*\"\n"
           "syn keyword tplexReserved "
        << join(v.reserved_words, " ") << "\nsyn keyword tplexHashWord "
        << lower(join(v.hash_words, " "))
        << "\nsyn match tplexBadHash \"#\\w*\"\n"
           "syn match tplexHashWord \"#\\%("
        << hash_words
        << "\\)\\>\"\n\n"
           "\" Numbers: decimal, 0x hex, 0b binary; a minus directly before the digit belongs\n"
           "\" to the number. A digit the base does not have makes the whole number bad.\n"
           "syn match tplexBadNumber \"-\\=\\<\\d\\x*\"\n"
           "syn match tplexBadNumber \"-\\=\\<0[xXbB]\\x*\"\n"
           "syn match tplexNumber \"-\\=\\<\\%(0[xX]\\)\\@!\\d\\+\\x\\@!\"\n"
           "syn match tplexNumber \"-\\=\\<0[bB][01]\\+\\x\\@!\"\n"
           "syn match tplexNumber \"-\\=\\<0[xX]\\x\\+\"\n\n"
           "\" Strings and PDF strings may span lines; a doubled quote stands for one.\n"
           "syn match tplexBadChar +'+\n"
           "syn match tplexChar +'.'+\n"
           "syn match tplexQuote +\"\"+ contained\n"
           "syn match tplexBadPdf +\"[\">]\\@!+ contained\n"
           "syn region tplexString matchgroup=tplexString start=+\"+ end=+\"+ "
           "contains=tplexQuote,@Spell\n"
           "syn region tplexPdfString matchgroup=tplexPdfString start=+<\"+ end=+\">+ "
           "contains=tplexQuote,tplexBadPdf\n\n"
           "\" Comments do not nest.\n"
           "syn region tplexComment start=\"/\\*\" end=\"\\*/\" contains=@Spell\n"
           "syn match tplexLineComment \"//.*\" contains=@Spell\n\n";
    const char *const links[][2] = {
        {"Reserved", "Keyword"},  {"HashWord", "PreProc"}, {"Number", "Number"},
        {"String", "String"},     {"PdfString", "String"}, {"Quote", "SpecialChar"},
        {"Char", "Character"},    {"Comment", "Comment"},  {"LineComment", "Comment"},
        {"Operator", "Operator"}, {"BadChar", "Error"},    {"BadHash", "Error"},
        {"BadNumber", "Error"},   {"BadPdf", "Error"}};
    for (const auto &link : links) out << "hi def link tplex" << link[0] << " " << link[1] << "\n";
    out << "\nlet b:current_syntax = 'tplex'\nlet &cpo = s:cpo_save\nunlet s:cpo_save\n";
    return out.str();
}

// A text as a JSON string.
std::string json(const std::string &s) {
    std::string out = "\"";
    for (char c : s) out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

std::string tm_match(const char *name, const std::string &regex) {
    return "{ \"name\": " + json(name) + ", \"match\": " + json(regex) + " }";
}

// A string or PDF string: a doubled quote inside stands for one.
std::string tm_literal(const char *name, const char *begin, const char *end,
                       const std::string &more_patterns) {
    return "{\n      \"name\": " + json(name) + ", \"begin\": " + json(begin) +
           ", \"end\": " + json(end) + ",\n      \"beginCaptures\": { \"0\": { \"name\": " +
           json("punctuation.definition.string.begin.tplex") +
           " } },\n      \"endCaptures\": { \"0\": { \"name\": " +
           json("punctuation.definition.string.end.tplex") +
           " } },\n      \"patterns\": [\n        " +
           tm_match("constant.character.escape.tplex", "\"\"") + more_patterns + "\n      ]\n    }";
}

// Patterns are tried at the earliest place any of them matches; of those
// matching there, the first listed wins.
std::string textmate_grammar(const Vocabulary &v) {
    std::string pairs;
    for (const std::string &p : v.operator_pairs) pairs += literal(p, oniguruma_special) + "|";
    const std::string end_of_word = "(?![A-Za-z0-9_])";
    const std::string hash_words = "(?i:" + join(v.hash_words, "|") + ")" + end_of_word;
    const std::string patterns[] = {
        "{ \"name\": \"comment.block.tplex\", \"begin\": " + json("/\\*") +
            ", \"end\": " + json("\\*/") + " }",
        tm_match("comment.line.double-slash.tplex", "//.*$"),
        tm_match("invalid.illegal.character.tplex", "\\*/"),
        tm_literal("string.quoted.other.pdf.tplex", "<\"", "\">",
                   ",\n        " + tm_match("invalid.illegal.pdf.tplex", "\"(?![\">])")),
        tm_literal("string.quoted.double.tplex", "\"", "\"(?!\")", ""),
        tm_match("constant.character.tplex", "'.'"),
        tm_match("invalid.illegal.character.tplex", "'.?"),
        tm_match("keyword.control.directive.tplex", "#" + hash_words),
        tm_match("invalid.illegal.directive.tplex", "#[A-Za-z0-9_]*"),
        tm_match("constant.numeric.hex.tplex", "-?0[xX][0-9A-Fa-f]+"),
        tm_match("constant.numeric.binary.tplex", "-?0[bB][01]+(?![0-9A-Fa-f])"),
        tm_match("constant.numeric.decimal.tplex", "-?(?!0[xXbB])[0-9]+(?![0-9A-Fa-f])"),
        tm_match("invalid.illegal.number.tplex", "-?0[xXbB][0-9A-Fa-f]*|-?[0-9][0-9A-Fa-f]*"),
        tm_match("keyword.control.directive.tplex", hash_words),
        tm_match("keyword.other.reserved.tplex",
                 "(?i:" + join(v.reserved_words, "|") + ")" + end_of_word),
        tm_match("variable.other.tplex", "[A-Za-z][A-Za-z0-9_]*"),
        tm_match("keyword.operator.tplex", pairs + char_class(v.single_operators, false)),
        tm_match("invalid.illegal.character.tplex",
                 char_class(v.bad_characters, false) + "|[^\\x00-\\x7f]"),
    };
    std::string out =
        "{\n  \"name\": \"tplex\",\n  \"scopeName\": \"source.tplex\",\n  \"fileTypes\": "
        "[\"tpl\"],\n"
        "  \"comment\": " +
        json(
            "Generated by editors/make_highlighting.cpp from the lexer's own word lists and "
            "character classes: do not edit (cmake --build BUILD --target highlighting).") +
        ",\n  \"patterns\": [";
    for (const std::string &p : patterns) out += (&p == patterns ? "\n    " : ",\n    ") + p;
    return out + "\n  ]\n}\n";
}

bool write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return !out.fail() || fail("cannot write " + path);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: make_highlighting VIM_SYNTAX_FILE TEXTMATE_GRAMMAR\n";
        return 2;
    }
    const std::string scratch = std::string(argv[1]) + ".probe";
    Vocabulary v;
    const bool ok = read_keywords(scratch, v) && classify_characters(scratch, v);
    std::remove(scratch.c_str());
    if (!ok) return 1;
    return write_file(argv[1], vim_syntax(v)) && write_file(argv[2], textmate_grammar(v)) ? 0 : 1;
}
