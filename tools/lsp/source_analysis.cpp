// Sessions over the editor's buffers, their diagnostics, and the snapshots
// the features answer from.
#include "source_analysis.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "diagnostics.h"
#include "uris.h"

namespace tplex::lsp {
namespace {

// The failures a session keeps: a file shows max_diagnostics_per_file of
// them, and an included file's count towards the same session.
constexpr std::size_t max_kept_failures = 5 * max_diagnostics_per_file;

// Whether a session read the file at path, or may now: an #include of a
// file of that name opened nothing (it may be the document just opened).
bool reads(const session::Result &result, const std::string &path) {
    const auto name = [](const std::string &p) { return p.substr(p.find_last_of("/\\") + 1); };
    return std::any_of(result.files.begin(), result.files.end(),
                       [&](const std::string &f) { return session::forward_slashes(f) == path; }) ||
           std::any_of(result.includes.begin(), result.includes.end(), [&](const auto &i) {
               return i.opened.empty() && name(i.written) == name(path);
           });
}

}  // namespace

void SourceAnalysis::configure(const Fields &params) {
    std::optional<std::string> root;
    if (params.has("rootUri")) root = path_of_uri(params.string("rootUri"));
    if (!root && params.has("rootPath")) root = params.string("rootPath");
    root_ = root ? *root : std::string();
    configured_ = settings_of_options(params, root_.empty() ? "/" : root_);
    inactive_regions_ = params.object("capabilities")
                            .object("textDocument", false)
                            .object("inactiveRegionsCapabilities", false)
                            .flag("inactiveRegions");
}

void SourceAnalysis::add_capabilities(json &capabilities) const {
    add_feature_capabilities(capabilities);
}

const Snapshot *SourceAnalysis::snapshot(const std::string &uri) const {
    const auto found = snapshots_.find(uri);
    return found == snapshots_.end() ? nullptr : &found->second;
}

Reply SourceAnalysis::answer(const std::string &method, const json &params,
                             const Documents &documents) {
    std::string problem;
    const Fields p(params, problem);
    const Snapshot *s = p.object("textDocument", false).has("uri")
                            ? snapshot(p.object("textDocument").string("uri"))
                            : nullptr;
    if (auto reply = answer_feature(method, params, s, documents)) return *reply;
    return Reply::failure(method_not_found, "no such request: " + method);
}

Settings SourceAnalysis::settings_for(const std::string &path) const {
    // initializationOptions win over any flags file.
    Settings s;
    if (configured_)
        s = *configured_;
    else if (auto found = settings_of_flags_file(path, root_))
        s = std::move(*found);
    // Without include folders the library would look for a relative name in
    // the server's working folder, which is whatever the editor's was: the
    // document's own folder is searched instead.
    if (s.include_dirs.empty())
        s.include_dirs.push_back(std::filesystem::path(path).parent_path().string());
    return s;
}

std::vector<Publication> SourceAnalysis::analyse(const Documents &documents,
                                                 const std::vector<std::string> &changed) {
    std::vector<Publication> out;
    std::vector<std::string> due;
    const auto add = [&](const std::string &uri) {
        if (std::find(due.begin(), due.end(), uri) == due.end()) due.push_back(uri);
    };
    for (const std::string &uri : changed) {
        if (documents.find(uri) != nullptr) {
            add(uri);
        } else {  // closed: its diagnostics and those it published go
            snapshots_.erase(uri);
            out.push_back({uri, std::nullopt});
            for (const std::string &other : published_[uri]) {
                const bool kept = std::any_of(published_.begin(), published_.end(), [&](auto &p) {
                    return p.first != uri && p.second.count(other) != 0;
                });
                if (!kept) out.push_back({other, std::nullopt});
            }
            published_.erase(uri);
        }
        // The open documents whose last session read it read another text now.
        const std::optional<std::string> path = path_of_uri(uri);
        if (!path) continue;
        for (const auto &[other, s] : snapshots_)
            if (other != uri && reads(s.result, session::forward_slashes(*path))) add(other);
    }
    for (const std::string &uri : due) {
        const std::optional<std::string> path = path_of_uri(uri);
        if (path) {
            run(uri, *path, documents, out);
        } else {  // not a file: nothing the library could include or read
            out.push_back({uri, documents.find(uri)->version});
        }
    }
    return out;
}

void SourceAnalysis::run(const std::string &uri, const std::string &path,
                         const Documents &documents, std::vector<Publication> &out) {
    const Document &doc = *documents.find(uri);
    const Settings settings = settings_for(path);
    session::Options options;
    options.include_dirs = settings.include_dirs;
    options.predefined = settings.predefined;
    options.keep_tokens = true;
    options.max_tokens = max_kept_tokens;
    options.max_failures = max_kept_failures;
    // Every open document is read from its buffer (the library takes up to
    // TPLEX_MEMORY_SOURCES texts: this one first, then the others in order).
    std::set<std::string> open_paths;
    options.memory_sources[path] = doc.text;
    for (const auto &[other, d] : documents.all()) {
        const std::optional<std::string> p = path_of_uri(other);
        if (!p) continue;
        open_paths.insert(*p);
        if (options.memory_sources.size() < TPLEX_MEMORY_SOURCES)
            options.memory_sources.emplace(*p, d.text);
    }
    // The last snapshot goes before the session runs: a large document's
    // tokens and texts are then held once, not twice.
    snapshots_.erase(uri);
    Snapshot snapshot{uri, path, session::run(path, options)};
    options.memory_sources.clear();

    std::set<std::string> published;
    for (auto &[file, diagnostics] : diagnostics_of(snapshot.result, path, documents.encoding)) {
        if (file == session::forward_slashes(path)) {
            out.push_back({uri, doc.version, std::move(diagnostics)});
        } else if (open_paths.count(file) == 0) {  // an open one's own session publishes it
            published.insert(uri_of_path(file));
            out.push_back({uri_of_path(file), std::nullopt, std::move(diagnostics)});
        }
    }
    for (const std::string &before : published_[uri]) {
        if (published.count(before) != 0) continue;
        const bool kept = std::any_of(published_.begin(), published_.end(), [&](auto &p) {
            return p.first != uri && p.second.count(before) != 0;
        });
        if (!kept) out.push_back({before, std::nullopt});
    }
    published_[uri] = std::move(published);
    if (inactive_regions_) {
        json params = inactive_regions(snapshot, documents);
        if (!params.is_null())
            out.push_back(
                Publication::notification(uri, "textDocument/inactiveRegions", std::move(params)));
    }
    snapshots_[uri] = std::move(snapshot);
}

}  // namespace tplex::lsp
