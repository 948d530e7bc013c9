// The server with its analysis: the diagnostics published for the buffers
// an editor holds, and the settings that decide where includes are found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/server.h"
#include "lsp/source_analysis.h"
#include "lsp/uris.h"
#include "test_support.h"

namespace tplex::lsp {
namespace {

// A server in memory: send() hands it a message and returns the
// notifications it publishes once the message is handled.
struct Client {
    explicit Client(const json &init_params = {{"capabilities", json::object()}})
        : server(
              analysis, [this](const std::string &body) { sent.push_back(json::parse(body)); },
              [](const std::string &) {}) {
        send("initialize", init_params, 1);
    }
    std::vector<json> send(const std::string &method, const json &params, int id = 0) {
        json m = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
        if (id != 0) m["id"] = id;
        sent.clear();
        server.receive({false, 0, m.dump()});
        while (server.has_queued()) server.handle_next();
        server.publish();
        return sent;
    }
    std::vector<json> open(const std::string &path, const std::string &text, int version = 1) {
        return send(
            "textDocument/didOpen",
            {{"textDocument", {{"uri", uri_of_path(path)}, {"version", version}, {"text", text}}}});
    }
    std::vector<json> edit(const std::string &path, int version, int line, int from, int to,
                           const std::string &text) {
        const json range = {{"start", {{"line", line}, {"character", from}}},
                            {"end", {{"line", line}, {"character", to}}}};
        return send("textDocument/didChange",
                    {{"textDocument", {{"uri", uri_of_path(path)}, {"version", version}}},
                     {"contentChanges", {{{"range", range}, {"text", text}}}}});
    }
    SourceAnalysis analysis;
    std::vector<json> sent;
    Server server;
};

// The diagnostics published for path, in short: "LINE:FROM-TO CODE MESSAGE"
// each, and "vN" first when a version came; "none" when none were published.
// The last publication counts, as it does for a client.
std::string diagnostics(const std::vector<json> &sent, const std::string &path) {
    for (auto m = sent.rbegin(); m != sent.rend(); ++m) {
        const json &p = (*m)["params"];
        if ((*m)["method"] != "textDocument/publishDiagnostics" || p["uri"] != uri_of_path(path))
            continue;
        std::string out = p.contains("version") ? "v" + p["version"].dump() : "";
        for (const json &d : p["diagnostics"]) {
            const json &r = d["range"];
            out += (out.empty() ? "" : " | ") + r["start"]["line"].dump() + ":" +
                   r["start"]["character"].dump() + "-" + r["end"]["character"].dump() + " " +
                   d.value("code", "-") + " " + d["message"].get<std::string>();
        }
        return out;
    }
    return "none";
}

TEST(LspAnalysis, IncludedBuffersAndFiles) {
    const test::TempDir dir;
    const std::string main = dir.path + "/main.tpl", inc = dir.path + "/inc.tpl";
    Client c;
    EXPECT_EQ(diagnostics(c.open(main, "#include \"inc.tpl\"\n", 3), main).substr(0, 22),
              "v3 | 0:9-18 0xd3470226");  // not found, until the editor has it:
    auto sent = c.open(inc, "@\n");
    EXPECT_EQ(diagnostics(sent, main), "v3 | 0:9-18 0xd3470207 In included file: Bad Character");
    EXPECT_EQ(diagnostics(sent, inc), "v1 | 0:0-1 0xd3470207 Bad Character");  // its own session
    EXPECT_EQ(diagnostics(c.edit(inc, 2, 0, 0, 1, "X"), main), "v3");

    // Closed, it is read from disk: its failures are published for it too.
    dir.write("inc.tpl", "@\n#ifdef X\n");
    sent = c.send("textDocument/didClose", {{"textDocument", {{"uri", uri_of_path(inc)}}}});
    EXPECT_EQ(diagnostics(sent, inc),
              "0:0-1 0xd3470207 Bad Character | "
              "1:0-8 - #ifdef/#ifndef region still open at the end of input");
    EXPECT_EQ(diagnostics(sent, main), "v3 | 0:9-18 0xd3470207 In included file: Bad Character");
    sent = c.edit(main, 4, 0, 0, 1, "//");
    EXPECT_EQ(diagnostics(sent, inc), "");  // no longer read: cleared
    EXPECT_EQ(c.analysis.snapshot(uri_of_path(main))->result.includes.size(), 0u);
}

TEST(LspAnalysis, RelatedPlacesAndTheCap) {
    const test::TempDir dir;
    const std::string main = dir.path + "/m.tpl";
    Client c(json{{"capabilities", {{"general", {{"positionEncodings", {"utf-8"}}}}}}});
    const auto sent = c.open(main, "#define A\n#define A\n" + std::string(1500, '@'));
    const json &list = sent.at(0)["params"]["diagnostics"];
    ASSERT_EQ(list.size(), 1000u);
    EXPECT_EQ(list.at(0).at("relatedInformation").at(0).at("location").at("range").at("start"),
              json({{"line", 0}, {"character", 8}}));
    EXPECT_EQ(list[999]["message"], "502 more diagnostics not shown (a file shows its first 999)");
}

TEST(LspAnalysis, Settings) {
    const test::TempDir dir;
    const auto flags = [&](const std::string &text) {
        const Settings s = parse_flags(text, "/f");
        std::string out;
        for (const std::string &d : s.include_dirs) out += "I" + d + " ";
        for (const std::string &n : s.predefined) out += "D" + n + " ";
        return out;
    };
    EXPECT_EQ(flags("-I inc\n-I/abs/x/\n  -DA \n-D B\r\n# -I no\n-x\n-I\n"),
              "I/f/inc I/abs/x DA DB ");
    EXPECT_EQ(flags("-I ../up/./d"), "I/up/d ");

    // A flags file above the document; initializationOptions before it.
    dir.write("p/tplex_flags.txt", "-I lib\n-D ON_FLAG\n");
    dir.write("p/lib/x.tpl", "@");
    const std::string main = dir.path + "/p/src/m.tpl";
    const std::string text = "#ifdef ON_FLAG\n#include \"x.tpl\"\n#endif\n";
    EXPECT_EQ(diagnostics(Client().open(main, text), main),
              "v1 | 1:9-16 0xd3470207 In included file: Bad Character");
    Client configured(json{{"capabilities", json::object()},
                           {"rootUri", uri_of_path(dir.path)},
                           {"initializationOptions", {{"includeDirs", {"p/lib"}}}}});
    EXPECT_EQ(diagnostics(configured.open(main, text), main), "v1");
}

}  // namespace
}  // namespace tplex::lsp
