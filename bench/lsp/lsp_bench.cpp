// The language server's figures: the server time from a change to its
// diagnostics (a 100 KiB document with 10 includes, and a 10 MiB one), the
// time of a hover and a definition where the server offers them, and the
// peak memory, the last over 10,000 edits.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lsp/server.h"
#include "lsp/source_analysis.h"
#include "lsp/uris.h"

namespace {
using namespace tplex::lsp;
using Clock = std::chrono::steady_clock;

// Statement-shaped lines with a defined name and a comment now and then.
std::string source(std::size_t bytes, int seed) {
    // Starts with a definition of LIMIT plus the seed, then appends whole lines until the size
    // reaches bytes, so the result can overshoot by up to one line.
    std::string text = "#define LIMIT" + std::to_string(seed) + " 42\n";
    for (int i = 0; text.size() < bytes; ++i)
        text += "STATE s" + std::to_string(i) + "; INPUT m(a, b); OUTPUT x TO y; /* s" +
                std::to_string(seed) + " */ NEXTSTATE LIMIT" + std::to_string(seed) + ";\n";
    return text;
}

long peak_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    // VmHWM is the process's peak resident size in kB; std::stol skips the spaces after the tag
    // and stops at the unit. The result is 0 when no such line exists.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

struct Bench {
    SourceAnalysis analysis;
    std::size_t sent = 0;
    // Declared after analysis so that analysis is built before the server that is given it. Each
    // string passed to the first callback adds to sent, which main's exit code checks; the second
    // callback's strings are dropped.
    Server server{analysis, [this](const std::string &) { ++sent; }, [](const std::string &) {}};
    // Starts at 1 because initialize uses id 1; request pre-increments, so its first id is 2.
    int id = 1;

    void message(const json &m) {
        // Drains the queue, so a call returns only after the message and anything it queued have
        // been handled.
        server.receive({false, 0, m.dump()});
        while (server.has_queued()) server.handle_next();
    }
    void notify(const char *method, json params) {
        message({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
    }
    double request(const char *method, json params) {  // milliseconds
        const auto start = Clock::now();
        message(
            {{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", std::move(params)}});
        // The request's time includes all the queued handling done by message.
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    double publish() {
        const auto start = Clock::now();
        server.publish();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // A character typed at the start of line 2 and taken away again.
    void change(const std::string &uri, int version) {
        const json at = {{"line", 1}, {"character", 0}};
        const json end = {{"line", 1}, {"character", version % 2 == 0 ? 1 : 0}};
        notify("textDocument/didChange",
               {{"textDocument", {{"uri", uri}, {"version", version}}},
                {"contentChanges",
                 {{{"range", {{"start", at}, {"end", end}}}, {"text", version % 2 ? "S" : ""}}}}});
    }
    double edit(const std::string &uri, int version) {
        change(uri, version);
        // Only publish is timed, not the handling of the didChange notification.
        return publish();
    }
};

void report(const char *what, std::vector<double> ms, const char *goal) {
    std::sort(ms.begin(), ms.end());
    // ms must not be empty. It is sorted as a copy, and the median is the upper one for an even
    // count: index 50 of 100.
    std::printf("%-44s median %8.2f ms  max %8.2f ms  (goal %s)\n", what, ms[ms.size() / 2],
                ms.back(), goal);
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("tplex-lsp-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string main_text;
    for (int i = 0; i < 10; ++i) {
        std::ofstream(dir / ("inc" + std::to_string(i) + ".tpl")) << source(5 << 10, i + 1);
        main_text += "#include \"inc" + std::to_string(i) + ".tpl\"\n";
    }
    // Sized so that the main text and its includes make about 100 KiB: 102400 minus 200 bytes of
    // include lines minus 51200 for the ten 5 KiB includes leaves about 51000 bytes.
    main_text += source((100 << 10) - main_text.size() - 50 * 1024, 0);

    Bench b;
    b.message({{"jsonrpc", "2.0"},
               {"id", 1},
               {"method", "initialize"},
               {"params", {{"processId", nullptr}, {"capabilities", json::object()}}}});
    const std::string uri = uri_of_path((dir / "main.tpl").string());
    b.notify("textDocument/didOpen",
             {{"textDocument",
               {{"uri", uri}, {"languageId", "tpl"}, {"version", 1}, {"text", main_text}}}});
    // An untimed first publish, so the timed edits start from published diagnostics.
    b.publish();
    std::vector<double> times;
    // Versions 2 to 101 give 100 timed samples.
    for (int v = 2; v < 102; ++v) times.push_back(b.edit(uri, v));
    report("change to diagnostics, 100 KiB + 10 includes", times, "20 ms");

    const json at = {{"textDocument", {{"uri", uri}}},
                     {"position", {{"line", 12}, {"character", 70}}}};
    json capabilities = json::object();
    // The offered features are read from the analysis's capabilities, not from the initialize
    // reply.
    b.analysis.add_capabilities(capabilities);
    for (const char *method : {"textDocument/hover", "textDocument/definition"}) {
        // Dropping the 13 characters of "textDocument/" gives "hoverProvider" and
        // "definitionProvider".
        const std::string provider = std::string(method).substr(13) + "Provider";
        if (!capabilities.contains(provider)) {
            std::printf("%-44s not offered by this server\n", method);
            continue;
        }
        times.clear();
        for (int i = 0; i < 200; ++i) times.push_back(b.request(method, at));
        report(method, times, "5 ms");
    }

    // A high-water mark, so the later reading can never be lower than this one.
    const long before_edits = peak_kib();
    for (int v = 102; v < 10102; ++v) {
        b.change(uri, v);
        // Publishes once per 100 versions, 200 through 10100: 100 publishes over the 10,000
        // changes.
        if (v % 100 == 0) b.publish();
    }
    std::printf("%-44s %ld KiB before, %ld KiB after\n", "peak memory over 10,000 edits",
                before_edits, peak_kib());

    const std::string big_uri = uri_of_path((dir / "big.tpl").string());
    b.notify("textDocument/didOpen", {{"textDocument",
                                       {{"uri", big_uri},
                                        {"languageId", "tpl"},
                                        {"version", 1},
                                        {"text", source(10 << 20, 0)}}}});
    // The first sample is the publish after opening; the 10 edits that follow make 11 samples,
    // with the median at index 5.
    times = {b.publish()};
    for (int v = 2; v < 12; ++v) times.push_back(b.edit(big_uri, v));
    report("change to diagnostics, 10 MiB", times, "500 ms");
    std::printf("%-44s %ld KiB (goal 150 MiB)\n", "peak memory", peak_kib());
    fs::remove_all(dir);
    // Fails when the first callback was never called.
    return b.sent > 0 ? 0 : 1;
}
