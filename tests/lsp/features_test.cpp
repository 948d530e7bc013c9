// The language features over a session's values built by hand: what each
// request answers, at places converted both ways.
#include "lsp/features/features.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lsp/features/requests.h"

namespace tplex::lsp {
namespace {

using session::Place;

// A document whose second use of a name is written in its own #define.
const std::string text =
    "#define TWICE LATER LATER\n"
    "#define LATER 10\n"
    "#include \"defs.tpl\"\n"
    "#ifdef DEBUG\n"
    "#define DBG 1\n"
    "#endif\n"
    "/* a\n"
    "\xc3\xa9 comment */ TWICE x LATER\n";
// Library places in the snapshot below count lines and byte columns from 1 with an exclusive end,
// while answers count from 0 in UTF-16 units. TWICE's use is at(8, 15, 20), its bytes 14 to 18
// after the two-byte é, and hover reports it at 7:13.
const std::string main_path = "/w/main.tpl", main_uri = "file:///w/main.tpl";
const std::string defs = "/w/inc\\defs.tpl";

// The library's facts have no end column; a token's place has one.
Place at(std::uint32_t line, std::uint32_t column, std::uint32_t end,
         const std::string &path = main_path) {
    return {path, line, column, end};
}

// A Result built by hand as lexing `text` would leave it, so each feature can be checked without
// running the library.
Snapshot snapshot() {
    session::Result r;
    r.opened = true;
    r.texts = {{main_path, text}, {defs, "#define INNER 1\n"}};
    r.defines = {{"TWICE", at(1, 9, 0), "LATER LATER ", true},
                 {"LATER", at(2, 9, 0), "10 ", true},
                 {"INNER", at(1, 9, 0, defs), "1 ", true},
                 {"DBG", at(5, 9, 0), "", false}};
    r.includes = {{at(3, 10, 0), "defs.tpl", defs, 0}};
    r.regions = {{at(4, 8, 0), at(6, 1, 0), "DEBUG", hw_ifdef, false, false}};
    r.tokens.push_back({tk_number, 1, "1", at(9, 1, 2, defs), ""});  // an included file's
    // The two tokens TWICE expands to, both at TWICE's own place and marked as coming from LATER's
    // body.
    for (int i = 0; i < 2; ++i) r.tokens.push_back({tk_number, 10, "10", at(8, 15, 20), "LATER"});
    r.tokens.push_back({tk_new_identifier, 0, "X", at(8, 21, 22), ""});
    r.tokens.push_back({tk_number, 10, "10", at(8, 23, 28), "LATER"});
    return {main_uri, main_path, r};
}

// Every test starts with a fresh snapshot and with the main text open at version 1, so positions
// resolve against the same text the snapshot describes.
struct LspFeatures : testing::Test {
    Snapshot snap = snapshot();
    Documents docs;
    LspFeatures() { docs.open(main_uri, 1, text); }
    // A null reply means the method is not a feature; an error becomes the string "error CODE", so
    // one comparison checks both outcomes.
    json ask(const std::string &method, json params, bool analysed = true) {
        params["textDocument"] = {{"uri", main_uri}};
        const auto reply = answer_feature(method, params, analysed ? &snap : nullptr, docs);
        if (!reply) return "no such method";
        return reply->error != 0 ? json("error " + std::to_string(reply->error)) : reply->result;
    }
    json ask_at(const std::string &method, std::uint32_t line, std::uint32_t character) {
        return ask(method, {{"position", {{"line", line}, {"character", character}}}});
    }
};

// Accepts a Location (uri and range), a bare Range, or an object holding a range, and prints only
// its start.
std::string place(const json &location) {
    if (location.is_null()) return "null";
    const json &start = location.contains("range") ? location["range"]["start"] : location["start"];
    return (location.contains("uri") ? location["uri"].get<std::string>() + " " : "") +
           start["line"].dump() + ":" + start["character"].dump();
}

// Each case converts a library place to an LSP position, then converts the offset back, which must
// return the same byte.
TEST(LspFeatureText, LibraryPlaces) {
    const auto expect = [](const std::string &t, std::uint32_t line, std::uint32_t column,
                           const std::string &wanted) {
        const features::FileText file(t, nullptr, Encoding::utf16);
        const Position p = file.position(line, column);
        EXPECT_EQ(std::to_string(p.line) + ":" + std::to_string(p.character), wanted) << t;
        const features::LibraryPlace back = file.library_place(file.offset(line, column));
        EXPECT_EQ(file.offset(back.line, back.column), file.offset(line, column)) << t;
    };
    expect("ab\r\ncd", 2, 2, "1:1");
    expect("ab\r\ncd", 1, 9, "0:2");      // past the line's end, before its CR LF
    expect("ab\rcd\nx", 1, 5, "1:1");     // a CR alone ends no line of the library's
    expect("\xc3\xa9\nxy", 1, 3, "0:1");  // bytes to UTF-16 units
    expect("\xc3\xa9\nxy", 7, 1, "1:2");  // a line past the last: the end
}

TEST_F(LspFeatures, Definition) {
    const auto expect = [&](std::uint32_t line, std::uint32_t character,
                            const std::string &wanted) {
        EXPECT_EQ(place(ask_at("textDocument/definition", line, character)), wanted)
            << line << ":" << character;
    };
    expect(7, 15, main_uri + " 0:8");            // a use
    expect(0, 19, main_uri + " 1:8");            // a name in a body
    expect(2, 3, "file:///w/inc/defs.tpl 0:0");  // anywhere on an #include line
    expect(4, 9, main_uri + " 4:8");             // switched off: its own #define
    expect(7, 19, "null");
    expect(99, 99, "null");
    // The link starts at 2:9, the opening quote of the #include written at library place 3:10.
    const json links = ask("textDocument/documentLink", json::object());
    EXPECT_EQ(links.size(), 1u);
    EXPECT_EQ(place(links[0]), "2:9");
    EXPECT_EQ(links[0]["target"], "file:///w/inc/defs.tpl");
}

TEST_F(LspFeatures, Hover) {
    const auto expect = [&](std::uint32_t line, std::uint32_t character,
                            const std::string &wanted) {
        const json h = ask_at("textDocument/hover", line, character);
        EXPECT_EQ(h.is_null() ? "null" : h["contents"]["value"].get<std::string>(), wanted)
            << line << ":" << character;
    };
    // Shows both the delivered tokens and the body with its own #define place, because "10 10"
    // differs from "LATER LATER".
    const std::string twice =
        "**TWICE** expands to\n```tplex\n10 10\n```\n\nits body:\n"
        "```tplex\nLATER LATER\n```\n\ndefined at `/w/main.tpl` line 1";
    expect(7, 14, twice);  // what the lexer delivered there
    expect(0, 9, twice);   // the body, expanded
    expect(2, 0, "**#include** `defs.tpl`\n\nopens `/w/inc/defs.tpl`");
    expect(4, 9,
           "**DBG** is defined without a body\n\ndefined at `/w/main.tpl` line 5, "
           "in a switched-off region: it defined nothing");
    expect(7, 19, "null");
    EXPECT_EQ(place(ask_at("textDocument/hover", 7, 14)["range"]), "7:13");
    // With the delivered text now equal to the body, the hover at 270 leaves out the separate body
    // section.
    for (int i = 1; i <= 2; ++i) snap.result.tokens[i].text = "LATER";  // as if defined later
    // Puts seven pairs of tokens in front of TWICE's tokens, so the hover must still pick the
    // tokens at 8:15 of main.tpl.
    for (std::uint32_t line = 7; line > 0; --line)  // earlier tokens, an included file's among them
        snap.result.tokens.insert(
            snap.result.tokens.begin() + 1,
            {{tk_number, 1, "1", at(99, 1, 2, defs), ""}, {tk_number, 1, "1", at(line, 1, 2), ""}});
    expect(7, 14,
           "**TWICE** expands to\n```tplex\nLATER LATER\n```\n\ndefined at `/w/main.tpl` line 1");
}

// Defines with no place are enough for expansion, which works only from names and bodies.
TEST(LspFeatureText, Expansion) {
    session::Result r;
    for (const auto &[name, body] : {std::pair{"A", "B B "},
                                     {"B", "C 1 "},
                                     {"C", "\"c \"\"b\"\" \" "},
                                     {"D", "D D "},
                                     {"E", "'a' <\"e\"> "}})
        r.defines.push_back({name, {}, body, true});
    EXPECT_EQ(features::expansion(r, "A "),
              R"("c ""b"" " 1 "c ""b"" " 1)");  // B in a string is no name
    // The bare e expands as E does, while the e inside quotes and inside angle brackets stays as
    // written.
    EXPECT_EQ(features::expansion(r, "E e"), R"('a' <"e"> 'a' <"e">)");
    const std::string d = features::expansion(r, "D");  // doubles each level: cut
    // D doubles at each level without end, so the result is cut, here at 4004 characters.
    EXPECT_EQ(d.size(), 4004u);
}

TEST_F(LspFeatures, Outline) {
    std::string names;
    const std::function<void(const json &)> walk = [&](const json &symbols) {
        for (const json &s : symbols) {
            names += s["name"].get<std::string>() +
                     (s["detail"] == "" ? " " : "=" + s["detail"].get<std::string>() + " ");
            if (s.contains("children")) {
                names += "( ";
                walk(s["children"]);
                names += ") ";
            }
        }
    };
    walk(ask("textDocument/documentSymbol", json::object()));
    EXPECT_EQ(names,
              "TWICE=LATER LATER LATER=10 #include defs.tpl=/w/inc/defs.tpl "
              "#ifdef DEBUG=switched off ( DBG=switched off ) ");
    // The region folds from the #ifdef line to the line before #endif; the comment folds over the
    // two lines it spans.
    EXPECT_EQ(ask("textDocument/foldingRange", json::object()).dump(),
              R"([{"endLine":4,"kind":"region","startLine":3},)"
              R"({"endLine":7,"kind":"comment","startLine":6}])");
    EXPECT_EQ(inactive_regions(snap, docs).dump(),
              R"({"regions":[{"end":{"character":13,"line":4},"start":{"character":0,"line":4}}],)"
              R"("textDocument":{"uri":"file:///w/main.tpl"}})");
    snap.result.regions[0].live = true;
    EXPECT_EQ(inactive_regions(snap, docs)["regions"], json::array());
}

// Each call states whether the #define itself is to be listed along with the uses.
TEST_F(LspFeatures, References) {
    const auto expect = [&](std::uint32_t line, std::uint32_t character, bool definitions,
                            const std::string &wanted) {
        std::string got;
        json params = {{"position", {{"line", line}, {"character", character}}},
                       {"context", {{"includeDeclaration", definitions}}}};
        for (const json &l : ask("textDocument/references", params)) got += place(l) + " ";
        EXPECT_EQ(got, wanted) << line << ":" << character;
    };
    // The tokens at TWICE's place came from LATER's body but are no use of it.
    const std::string uses = main_uri + " 0:14 " + main_uri + " 0:20 " + main_uri + " 7:21 ";
    expect(7, 22, true, main_uri + " 1:8 " + uses);
    expect(7, 22, false, uses);
    // Only the unquoted LATER in Q's body, at column 18, is a use; the quoted one and the one in a
    // comment are not.
    snap.result.texts["/w/b.tpl"] = "#define Q \"LATER\" LATER /* LATER */\n";  // no text, one use
    snap.result.defines.push_back({"Q", at(1, 9, 0, "/w/b.tpl"), "\"LATER\" LATER ", true});
    expect(7, 22, false,
           main_uri + " 0:14 " + main_uri + " 0:20 file:///w/b.tpl 0:18 " + main_uri + " 7:21 ");
    // Character 9 on "#ifdef DEBUG" falls in DEBUG, which starts at character 7.
    expect(3, 9, true, main_uri + " 3:7 ");    // #ifdef tests it
    expect(7, 19, true, main_uri + " 7:19 ");  // an identifier
    // With UTF-8 columns, character 16 lies in TWICE's bytes 14 to 18. The #define gets kind 3
    // (write) and the use kind 2 (read), as the LSP numbers highlight kinds.
    docs.encoding = Encoding::utf8;
    EXPECT_EQ(
        ask_at("textDocument/documentHighlight", 7, 16).dump(),
        R"([{"kind":3,"range":{"end":{"character":13,"line":0},"start":{"character":8,"line":0}}},)"
        R"({"kind":2,"range":{"end":{"character":19,"line":7},"start":{"character":14,"line":7}}}])");
}

TEST_F(LspFeatures, SemanticTokens) {
    // Five numbers per token: line and start relative to the previous token, then length, type and
    // modifiers. The comment is sent as one token per line, 6:0 length 4 and 7:0 length 12.
    EXPECT_EQ(ask("textDocument/semanticTokens/full", json::object())["data"].dump(),
              "[0,8,5,2,1,1,8,5,2,1,1,9,10,4,0,1,7,5,2,0,1,8,3,2,1,"
              "2,0,4,6,0,1,0,12,6,0,0,13,5,2,0,0,6,1,1,0,0,2,5,2,0]");
    const json range = {{"start", {{"line", 7}, {"character", 0}}},
                        {"end", {{"line", 7}, {"character", 9}}}};
    EXPECT_EQ(ask("textDocument/semanticTokens/range", {{"range", range}})["data"].dump(),
              "[7,0,12,6,0,0,13,5,2,0,0,6,1,1,0,0,2,5,2,0]");
}

// Keyword items (kind 14) are only counted when the list exceeds 100 items, so long keyword lists
// collapse to a number while short lists show every label.
std::string labels(const json &list) {
    std::string out;
    std::size_t keywords = 0;
    for (const json &item : list["items"])
        if (item["kind"] == 14 && list["items"].size() > 100)
            ++keywords;
        else
            out += item["label"].get<std::string>() + " ";
    return (keywords > 0 ? std::to_string(keywords) + " keywords " : "") + out;
}

TEST_F(LspFeatures, Completion) {
    const auto expect = [&](std::uint32_t line, std::uint32_t character,
                            const std::string &wanted) {
        EXPECT_EQ(labels(ask_at("textDocument/completion", line, character)), wanted)
            << line << ":" << character;
    };
    expect(7, 26, "115 keywords TWICE LATER INNER ");  // not DBG: switched off
    // At 1:0 only TWICE's #define lies before the cursor.
    expect(1, 0, "115 keywords TWICE ");               // LATER is defined after the cursor
    expect(3, 3, "define endif ifdef ifndef include ");
    expect(6, 1, "");  // after the "/" of a comment

    // File names after #include ": the document's folder and the include
    // folders the session searched, below the folder typed.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("features_test." + std::to_string(::getpid()));
    for (const char *d : {"sub/c", "inc/sub"}) std::filesystem::create_directories(dir / d);
    for (const char *f : {"a.tpl", "sub/b.tpl", "inc/sub/d.tpl"}) std::ofstream(dir / f) << "";
    Snapshot near{"file://" + (dir / "m.tpl").string(), (dir / "m.tpl").string(), {}};
    session::Failure failed;
    // The failed attempt in the inc folder, written with a backslash, is what makes inc/sub a
    // place to look for files.
    failed.tried = {{(dir / "inc").string() + "\\x.tpl", tplex_open_not_found}};
    near.result.failures = {failed};
    docs.open(near.uri, 1, "#include \"sub/");
    const json params = {{"textDocument", {{"uri", near.uri}}},
                         {"position", {{"line", 0}, {"character", 14}}}};
    const json files = answer_feature("textDocument/completion", params, &near, docs)->result;
    // b.tpl and c/ come from the document's own sub folder, d.tpl from inc/sub.
    EXPECT_EQ(labels(files), "b.tpl c/ d.tpl ");
    // The edit starts at character 14, right after the typed "sub/", so only the part past the
    // slash is replaced.
    EXPECT_EQ(place(files["items"][0]["textEdit"]["range"]), "0:14");
    std::filesystem::remove_all(dir);
}

TEST_F(LspFeatures, Params) {
    const auto expect = [&](const std::string &method, const json &params, bool analysed,
                            const std::string &wanted) {
        json p = params;
        EXPECT_EQ(ask(method, p, analysed).dump(), wanted) << method << " " << params.dump();
    };
    // -32602 is the JSON-RPC invalid-params code: a position that is missing, a line given as a
    // string, or includeDeclaration given as a number.
    expect("textDocument/definition", json::object(), true, R"("error -32602")");
    expect("textDocument/hover", {{"position", {{"line", "0"}, {"character", 0}}}}, true,
           R"("error -32602")");
    expect(
        "textDocument/references",
        {{"position", {{"line", 0}, {"character", 0}}}, {"context", {{"includeDeclaration", 1}}}},
        true, R"("error -32602")");
    expect("textDocument/formatting", json::object(), true, R"("no such method")");
    // Without a snapshot, list and token requests still answer, with empty results.
    expect("textDocument/documentSymbol", json::object(), false, "[]");
    expect("textDocument/semanticTokens/full", json::object(), false, R"({"data":[]})");
    // A negative line with no analysis gives null, not an error.
    expect("textDocument/hover", {{"position", {{"line", -5}, {"character", 1}}}}, false, "null");
    const auto bad = answer_feature("textDocument/hover", json::array(), &snap, docs);
    EXPECT_EQ(bad->error, invalid_params);
    // A request for a document other than the snapshot's gets empty results instead of the
    // snapshot's.
    const json other = {{"textDocument", {{"uri", "file:///w/other.tpl"}}}};  // not the snapshot's
    EXPECT_EQ(answer_feature("textDocument/foldingRange", other, &snap, docs)->result,
              json::array());
}

}  // namespace
}  // namespace tplex::lsp
