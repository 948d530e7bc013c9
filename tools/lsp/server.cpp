// The dispatcher: lifecycle, cancellation and text synchronisation.
#include "server.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "tplex/lexer.h"

namespace tplex::lsp {
namespace {

// Only a string or an integer counts. Null, a fractional number, an array or an object does not,
// so a message with such an id is answered as an invalid request whose id is null.
bool valid_id(const json &id) {
    return id.is_string() || id.is_number_integer();
}

// A message the client sends in answer to one of the server's requests.
bool is_response(const json &m) {
    // A message with a method is taken as a request or notification even if it also carries
    // result. One with neither method nor result or error falls through to message_problem and is
    // answered invalid_request.
    return m.is_object() && !m.contains("method") && (m.contains("result") || m.contains("error"));
}

// Why a parsed body is not a request or a notification; empty when it is.
std::string message_problem(const json &m) {
    // The checks run in order and the first failure is reported. For example,
    // {"jsonrpc":"2.0","method":"x","id":1.5} passes the version and method checks and stops at
    // the id.
    if (!m.is_object()) return "not a JSON-RPC message (an object)";
    const auto version = m.find("jsonrpc");
    if (version == m.end() || *version != "2.0") return "jsonrpc is not \"2.0\"";
    const auto method = m.find("method");
    if (method == m.end() || !method->is_string()) return "no method name";
    const auto id = m.find("id");
    if (id != m.end() && !valid_id(*id)) return "id is neither an integer nor a string";
    const auto params = m.find("params");
    if (params != m.end() && !params->is_object() && !params->is_array() && !params->is_null())
        return "params is neither an object nor an array";  // null: as if left out
    return {};
}

// Copies the member, or gives null when m is not an object or lacks the member. A params given as
// null therefore reads the same as one left out.
json field_or_null(const json &m, const char *name) {
    const auto found = m.is_object() ? m.find(name) : m.end();
    return m.is_object() && found != m.end() ? *found : json();
}

// A missing field reads 0 and leaves its problem in the reader's slot. Line -3 becomes 0, and a
// character of 2^40 becomes 4294967295.
Position position(const Fields &place) {
    // Out of range is clamped, as a position past a line's end is.
    const auto clamp = [](std::int64_t n) {
        return static_cast<std::uint32_t>(
            std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
    };
    return {clamp(place.integer("line")), clamp(place.integer("character"))};
}

// What the server itself can do; each feature adds its own through
// Analysis::add_capabilities.
json base_capabilities(Encoding encoding) {
    // utf-8 is announced only when the client offered it in initialize; every other session counts
    // in utf-16.
    return {{"positionEncoding", encoding == Encoding::utf8 ? "utf-8" : "utf-16"},
            {"textDocumentSync",
             {{"openClose", true},
              {"change", 2 /* incremental */},
              {"save", {{"includeText", false}}}}}};
}

}  // namespace

Server::Server(Analysis &analysis, Sink send, Sink log)
    : analysis_(analysis), send_(std::move(send)), log_(std::move(log)) {}

void Server::receive(const Frame &frame) {
    // A transport fault has no parsed message to take an id from, so it is answered with a null id
    // and the frame's own code and text.
    if (frame.fault) return reply(nullptr, Reply::failure(frame.code, frame.text));
    try {
        // Depth and encoding are checked before parsing, so the parser never recurses deeper than
        // max_json_depth.
        const std::string problem = body_problem(frame.text);
        if (!problem.empty())
            return reply(nullptr, Reply::failure(parse_error, "the body is not JSON: " + problem));
        json message = parse_body(frame.text);
        if (message.is_discarded())
            return reply(nullptr, Reply::failure(parse_error, "the body is not JSON"));
        // The raw body's length travels with the message and counts against max_queued_bytes while
        // the message waits.
        take(std::move(message), frame.text.size());
    } catch (const std::exception &e) {  // out of memory
        // No id is known yet at this point, so the failure goes out with a null id.
        reply(nullptr, Reply::failure(internal_error, e.what()));
    }
}

void Server::take(json message, std::size_t size) {
    if (is_response(message)) return;  // the server sends no requests yet
    // A bad message echoes its id only when that id is itself valid. For example, {"id":[1]} with
    // no method is answered with id null.
    const std::string problem = message_problem(message);
    const json id = field_or_null(message, "id");
    if (!problem.empty())
        return reply(valid_id(id) ? id : json(), Reply::failure(invalid_request, problem));
    Message m{id, message["method"].get<std::string>(), field_or_null(message, "params"), size};
    // A cancellation notification skips the queue so it can remove a request still waiting. A
    // $/cancelRequest that carries an id is queued and answered like any other request.
    if (m.id.is_null() && m.method == "$/cancelRequest") return cancel(m.params);
    // queued_bytes_ rises here and falls in cancel and handle_next, so it stays the sum of the
    // queued messages' sizes.
    queued_bytes_ += size;
    queue_.push_back(std::move(m));
}

void Server::cancel(const json &params) {
    const json id = field_or_null(params, "id");
    const auto found = std::find_if(queue_.begin(), queue_.end(), [&](const Message &m) {
        // Notifications are never matched. Ids compare as JSON values, so the string "1" does not
        // cancel the integer 1.
        return !m.id.is_null() && m.id == id;
    });
    if (!valid_id(id) || found == queue_.end()) return;  // answered already, or never asked
    queued_bytes_ -= found->size;
    queue_.erase(found);
    // The cancelled request is answered at once, since it will never reach handle_next.
    reply(id, Reply::failure(request_cancelled, "cancelled"));
}

// The caller checks has_queued first, because front() on an empty deque is undefined.
void Server::handle_next() {
    // The message leaves the queue and its bytes are released before it is handled, so a throwing
    // handler still leaves the count right.
    const Message m = std::move(queue_.front());
    queue_.pop_front();
    queued_bytes_ -= m.size;
    try {
        if (m.id.is_null())
            notice(m);
        else
            reply(m.id, answer(m));
    } catch (const std::exception &e) {  // out of memory
        // A notification that fails is only logged; a request also gets an internal_error answer.
        log_(m.method + " failed: " + e.what());
        if (!m.id.is_null()) reply(m.id, Reply::failure(internal_error, e.what()));
    }
}

Reply Server::answer(const Message &m) {
    // The order of the checks matters. After shutdown, even initialize is refused. Before
    // initialize, only initialize is answered. The analysis answers every other request, including
    // unknown methods.
    if (state_ == State::shut_down)
        return Reply::failure(invalid_request, "the server is shut down: only exit is taken");
    if (m.method == "initialize") {
        if (state_ == State::fresh) return initialize(m.params);
        return Reply::failure(invalid_request, "initialize was received already");
    }
    if (state_ == State::fresh) return Reply::failure(server_not_initialized, "initialize first");
    if (m.method == "shutdown") return shutdown(m.params);
    return analysis_.answer(m.method, m.params, documents_);
}

void Server::notice(const Message &m) {
    // exit is taken in any state. The process's status then depends only on whether shutdown was
    // answered.
    if (m.method == "exit") {
        finished_ = true;
        return;
    }
    // Before initialize and after shutdown only exit counts; unknown
    // notifications ($/ ones above all) are ignored.
    if (state_ != State::running) return;
    using Handler = void (Server::*)(const Fields &);
    // The initialized notification is not in this table, so it is ignored like any unknown one.
    static const std::pair<const char *, Handler> handlers[] = {
        {"textDocument/didOpen", &Server::did_open},
        {"textDocument/didChange", &Server::did_change},
        {"textDocument/didSave", &Server::did_save},
        {"textDocument/didClose", &Server::did_close},
    };
    for (const auto &[method, handler] : handlers) {
        if (m.method != method) continue;
        // Each notification gets a fresh problem slot. The handler reads all its fields, then does
        // nothing if a problem was left, and the first problem is logged here.
        std::string problem;
        (this->*handler)(Fields(m.params, problem));
        if (!problem.empty()) log_(m.method + " ignored: " + problem);
    }
}

Reply Server::initialize(const json &params) {
    std::string problem;
    const Fields p(params, problem);
    // has treats null as absent, so a missing or null processId reads 0, meaning no process to
    // watch.
    const std::int64_t process = p.has("processId") ? p.integer("processId") : 0;
    // Any given id must lie in 1..2147483647. For example, 0 or -1 is refused, and the state stays
    // fresh.
    if (p.has("processId") && (process < 1 || process > std::numeric_limits<std::int32_t>::max()))
        return Reply::failure(invalid_params, "params.processId: not a process id");
    const Fields general = p.object("capabilities").object("general", false);
    bool utf8 = false;
    // utf-8 is chosen when any entry equals "utf-8", wherever it appears in the list. A missing
    // general object or list reads as empty, which gives utf-16.
    for (const json &offered : general.array("positionEncodings", false))
        utf8 = utf8 || offered == "utf-8";
    // configure reads through the same slot, so a bad field it reads also refuses initialize by
    // the check that follows.
    analysis_.configure(p);
    if (!problem.empty()) return Reply::failure(invalid_params, problem);

    // State, process and encoding change only once every field has passed.
    state_ = State::running;
    client_process_ = process;
    documents_.encoding = utf8 ? Encoding::utf8 : Encoding::utf16;
    json capabilities = base_capabilities(documents_.encoding);
    analysis_.add_capabilities(capabilities);
    return Reply::of({{"capabilities", capabilities},
                      {"serverInfo", {{"name", "tplex"}, {"version", TPLEX_VERSION_STRING}}}});
}

Reply Server::shutdown(const json &) {
    state_ = State::shut_down;
    // Pending changes are dropped, so no diagnostics are published after shutdown.
    changed_.clear();
    return Reply::of(nullptr);
}

void Server::did_open(const Fields &params) {
    const Fields doc = params.object("textDocument");
    const std::string uri = doc.string("uri");
    const std::int64_t version = doc.integer("version");
    std::string text = doc.string("text");
    // All fields are read before this check, so the reported problem names the first bad field.
    if (!params.problem().empty()) return;
    if (documents_.open(uri, version, std::move(text)) == Documents::Outcome::too_large)
        log_(uri + ": not kept: larger than a document may be");
    // The URI is marked either way, so the next publish revisits it even when the text was not
    // kept.
    changed(uri);
}

void Server::did_change(const Fields &params) {
    const Fields doc = params.object("textDocument");
    const std::string uri = doc.string("uri");
    const std::int64_t version = doc.integer("version");
    // contentChanges is required. A missing list reads as empty, leaves a problem, and the whole
    // notification is dropped.
    const json &list = params.array("contentChanges");
    std::vector<TextChange> changes(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Each change reads with its own path but the shared slot, so an error names the change's
        // index.
        const Fields c = params.nested(list[i], "params.contentChanges[" + std::to_string(i) + "]");
        // A change with no range replaces the whole text, and its range is never read.
        changes[i].whole = !c.has("range");
        changes[i].text = c.string("text");
        if (changes[i].whole) continue;
        const Fields range = c.object("range");
        changes[i].start = position(range.object("start"));
        changes[i].end = position(range.object("end"));
    }
    // One bad change drops the notification; none of its changes is applied.
    if (!params.problem().empty()) return;
    const Documents::Outcome outcome = documents_.change(uri, version, changes);
    if (outcome == Documents::Outcome::not_open) return log_(uri + ": changed but not open");
    if (outcome == Documents::Outcome::too_large)
        log_(uri + ": closed: an edit made it larger than a document may be");
    changed(uri);
}

void Server::did_save(const Fields &params) {
    const std::string uri = params.object("textDocument").string("uri");
    // Saving sends no text; it only re-analyses a document that is open.
    if (params.problem().empty() && documents_.find(uri) != nullptr) changed(uri);
}

void Server::did_close(const Fields &params) {
    const std::string uri = params.object("textDocument").string("uri");
    // Only a close of an open document marks it, so its diagnostics can be cleared.
    if (params.problem().empty() && documents_.close(uri) == Documents::Outcome::done) changed(uri);
}

void Server::changed(const std::string &uri) {
    // The linear search keeps each URI once, in the order it first changed.
    if (std::find(changed_.begin(), changed_.end(), uri) == changed_.end()) changed_.push_back(uri);
}

void Server::publish() {
    if (changed_.empty()) return;
    std::vector<std::string> changed;
    // The swap leaves changed_ empty, so marks made later wait for the next publish. If the
    // analysis throws, the taken list is dropped and only logged.
    changed.swap(changed_);
    try {
        for (Publication &p : analysis_.analyse(documents_, changed)) {
            // A publication with a method is a finished notification; the rest are diagnostics.
            if (!p.method.empty()) {
                notify(p.method.c_str(), std::move(p.params));
                continue;
            }
            json params = {{"uri", std::move(p.uri)}, {"diagnostics", std::move(p.diagnostics)}};
            // The version is sent only when the publication has one; files that are not open are
            // published without it.
            if (p.version) params["version"] = *p.version;
            notify("textDocument/publishDiagnostics", std::move(params));
        }
    } catch (const std::exception &e) {  // out of memory
        log_(std::string("analysis failed: ") + e.what());
    }
}

void Server::reply(const json &id, const Reply &r) {
    json m = {{"jsonrpc", "2.0"}, {"id", id}};
    // An error code of 0 means success, and a null result is still written as "result": null, as
    // shutdown needs.
    if (r.error != 0)
        m["error"] = {{"code", r.error}, {"message", r.message}};
    else
        m["result"] = r.result;
    send_(write_json(m));
}

void Server::notify(const char *method, json params) {
    send_(write_json({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

}  // namespace tplex::lsp
