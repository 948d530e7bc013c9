// One lexing session: the parser's calling order (sc_lex_init, sc_lex_setup,
// the predefined names, the main file, the include folders, sc_next_token to
// the end of input), with every fact the library tells collected as values.
#include "session.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace tplex::session {
namespace {

// The largest file whose text is kept for a renderer; a larger one is
// still lexed, its places then clamp to an empty text.
constexpr long max_kept_text = 64L << 20;

Place place_of(const tplex_token_place &p) {
    return {p.at.path, p.at.line, p.column, p.end_column};
}

Failure failure_of(status_code code) {
    tplex_diagnostic d{};
    tplex_diagnose(code, &d);
    Failure f;
    f.code = code;
    f.message = d.message;
    if (d.has_position != 0) {
        f.at = {d.path, d.line, d.column, 0};
        tplex_token_place where{};
        if (tplex_token_where(&where) == 0 && where.at.line == d.line && where.column == d.column &&
            std::strcmp(where.at.path, d.path) == 0)
            f.at.end_column = where.end_column;
    }
    f.source = d.source;
    f.source_column = d.source_column;
    f.directive = d.directive;
    f.name = d.name;
    if (d.first_definition.at.line != 0) f.first_definition = place_of(d.first_definition);
    for (std::uint32_t i = 0; i < d.tried_count && i < TPLEX_OPEN_TRIES; ++i)
        f.tried.push_back({d.tried[i].path, static_cast<tplex_open_failure>(d.tried[i].reason)});
    if (d.from_body != 0) f.body_of = d.body_of;
    return f;
}

// A failure that no read delivered (a -D name, a folder): no place.
Failure unplaced(status_code code, std::string name) {
    Failure f = failure_of(code);
    f.at = {};
    f.source.clear();
    f.name = std::move(name);
    return f;
}

class Collector {
public:
    Collector(const Options &options, Result &result) : options_(options), result_(result) {}

    void failure(Failure f) {
        if (result_.failures.size() < options_.max_failures)
            result_.failures.push_back(std::move(f));
        else
            ++result_.failures_dropped;
    }

    // After each sc_next_token: the losses since the one before.
    void poll_losses() {
        for (Warning &w : losses_.poll()) result_.warnings.push_back(std::move(w));
    }

    // A token delivered, with where it stands (fetched once for the token
    // and the runaway guard both).
    void token(const token_record &t, const tplex_token_place &where) {
        ++result_.tokens_read;
        if (!options_.keep_tokens || result_.tokens.size() >= options_.max_tokens) return;
        Token out;
        out.kind = t.kind;
        out.value = t.value;
        char spelling[TPLEX_SPELLING_SIZE];
        tplex_spell_token(&t, spelling, sizeof spelling);
        out.text = spelling;
        out.at = place_of(where);
        if (where.from_body != 0) out.body_of = where.body_of;
        result_.tokens.push_back(std::move(out));
    }

private:
    const Options &options_;
    Result &result_;
    LossWatch losses_;
};

void collect_facts(Result &r) {
    std::uint32_t unlisted = 0;
    std::vector<char> body(TPLEX_TEXT_SIZE);
    const std::uint32_t defines = tplex_defines(&unlisted);
    r.facts_unlisted += unlisted;
    for (std::uint32_t i = 1; i <= defines; ++i) {
        tplex_define_fact d{};
        if (tplex_define_at(i, &d, body.data(), body.size()) != 0) continue;
        r.defines.push_back({d.name, place_of(d.where), body.data(), d.live != 0});
    }
    const std::uint32_t includes = tplex_includes(&unlisted);
    r.facts_unlisted += unlisted;
    for (std::uint32_t i = 1; i <= includes; ++i) {
        tplex_include_fact f{};
        if (tplex_include_at(i, &f) != 0) continue;
        r.includes.push_back({place_of(f.where), "", f.path, f.result});
    }
    const std::uint32_t regions = tplex_regions(&unlisted);
    r.facts_unlisted += unlisted;
    for (std::uint32_t i = 1; i <= regions; ++i) {
        tplex_region_fact f{};
        if (tplex_region_at(i, &f) != 0) continue;
        Region region;
        region.opened = place_of(f.opened);
        if (f.closed.at.line != 0) region.closed = place_of(f.closed);
        region.name = f.name;
        region.live = f.live != 0;
        region.in_dead = f.in_dead != 0;
        r.regions.push_back(std::move(region));
    }
    const std::int32_t undeclared = tplex_undeclared(nullptr, 0);
    if (undeclared > 0) {
        const auto names =
            std::make_unique<char[][TPLEX_NAME_SIZE]>(static_cast<std::size_t>(undeclared));
        const std::int32_t count = tplex_undeclared(names.get(), undeclared);
        for (std::int32_t i = 0; i < count && i < undeclared; ++i)
            r.undeclared.emplace_back(names[i]);
    }
    const std::uint32_t files = tplex_files_opened(&unlisted);
    for (std::uint32_t i = 1; i <= files; ++i) {
        tplex_place p{};
        if (tplex_opened_file(i, &p) == 0) r.files.emplace_back(p.path);
    }
}

// The text the library read under path: the memory text given for it, or
// the file on disk (empty when it cannot be read or is too large to keep).
std::string text_read(const std::string &path, const Options &options) {
    const std::string key = forward_slashes(path);
    for (const auto &[given, text] : options.memory_sources)
        if (forward_slashes(given) == key) return text;
    std::string text;
    std::FILE *f = std::fopen(key.c_str(), "rb");
    if (f == nullptr) return text;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && size <= max_kept_text && std::fseek(f, 0, SEEK_SET) == 0) {
            text.resize(static_cast<std::size_t>(size));
            text.resize(std::fread(text.data(), 1, text.size(), f));
        }
    }
    std::fclose(f);
    return text;
}

// The file name an #include wrote, from the text read: between its quotes
// (or as it stands, for a name written without them).
std::string written_name(const Include &include, const Result &r) {
    const auto text = r.texts.find(include.at.path);
    if (text == r.texts.end() || include.at.line == 0) return {};
    std::size_t start = 0;
    for (std::uint32_t line = 1; line < include.at.line && start != std::string::npos; ++line) {
        start = text->second.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    const std::size_t end = text->second.find('\n', start);
    const std::string line =
        text->second.substr(start, end == std::string::npos ? end : end - start);
    const std::size_t from = include.at.column - 1;
    if (include.at.column == 0 || from >= line.size()) return {};
    // A fact's place has no end: a quoted name ends at its closing quote, a
    // bare one at a blank or a ';' (a comment after it is not part of it).
    std::size_t to = include.at.end_column > include.at.column
                         ? include.at.end_column - 1
                         : (line[from] == '"' ? line.find('"', from + 1) + 1
                                              : line.find_first_of(" \t;\r", from));
    if (to == 0 || to > line.size()) to = line.size();
    std::string name = line.substr(from, to - from);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    return name;
}

// Reads to the end of input (or until the input stops moving, or runs away).
void lex(Collector &collector, std::string &stopped) {
    RunawayGuard runaway;
    token_record *token = nullptr;
    sc_lex_setup(&token, nullptr, nullptr, nullptr, nullptr);
    status_code last = 0;
    std::size_t repeated = 0;
    for (;;) {
        const status_code r = sc_next_token();
        collector.poll_losses();
        if (r >= 0) {
            repeated = 0;
            tplex_token_place where{};
            tplex_token_where(&where);
            collector.token(*token, where);
            if (r == tk_end_of_input) return;
            if (!runaway.token(where)) break;
            continue;
        }
        Failure f = failure_of(r);
        repeated = r == last && repeated > 0 ? repeated + 1 : 1;
        last = r;
        collector.failure(std::move(f));
        if (repeated >= max_repeated_failures) return;
        if (!runaway.failure(r)) break;
    }
    stopped = runaway.why();
}

}  // namespace

bool RunawayGuard::token(const tplex_token_place &where) {
    if (where.from_body == 0) {
        from_bodies_ = 0;
        return true;
    }
    if (++from_bodies_ <= max_tokens_) return true;
    why_ = std::string(where.at.path) + ":" + std::to_string(where.at.line) + ":" +
           std::to_string(where.column) + ": this use of a name expands to more than " +
           std::to_string(max_tokens_) + " tokens (the last from the body of " + where.body_of +
           "); stopped";
    return false;
}

bool RunawayGuard::failure(status_code code) {
    if (code != TPLEX_TOO_MANY_MACRO_LEVELS || ++nesting_failures_ <= max_failures_) return true;
    why_ = "more than " + std::to_string(max_failures_) +
           " uses of names nested too deep (each may cost the lexer half a second); stopped";
    return false;
}

LossWatch::LossWatch() {
    for (int k = 0; k < tplex_loss_kinds; ++k) seen_[k] = tplex_losses(k, nullptr);
}

std::vector<Warning> LossWatch::poll() {
    std::vector<Warning> found;
    for (int k = 0; k < tplex_loss_kinds; ++k) {
        // The count alone first: a place costs 200 bytes to fill.
        if (tplex_losses(k, nullptr) == seen_[k]) continue;
        tplex_place last{};
        const std::uint32_t seen = tplex_losses(k, &last);
        found.push_back(
            {static_cast<tplex_loss_kind>(k), {last.path, last.line, 0, 0}, seen - seen_[k]});
        seen_[k] = seen;
    }
    return found;
}

std::string forward_slashes(std::string path) {
    for (char &c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string hex_code(status_code code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    return text;
}

const char *loss_text(tplex_loss_kind kind) {
    switch (kind) {
        case tplex_loss_long_word:
            return "word longer than 128 characters cut to its first 128";
        case tplex_loss_long_text:
            return "string longer than 2499 characters cut to its first 2499";
        case tplex_loss_nul_byte:
            return "NUL byte in the line: the rest of the line is not read";
        case tplex_loss_end_byte:
            return "byte 0xFF in the line: the lexer reads it as the end of input";
        case tplex_loss_long_line:
            return "line longer than 4999 characters read in pieces: a token across a piece's "
                   "end is split in two";
        case tplex_loss_big_number:
            return "number too large for 32 bits: its value is kept modulo 2^32";
        case tplex_loss_long_number:
            return "number longer than 128 digits: its text cut to its first 128";
        case tplex_loss_include_rest:
            return "the rest of the line after the #include name is not read";
        case tplex_loss_end_mark:
            return "byte 0x1A ends the file here: the rest of the file is not read";
        case tplex_loss_comment_end_byte:
            return "byte 0xFF in a comment: it ends the comment there, and the rest of the line is "
                   "read "
                   "as source";
        default:
            return "read error";
    }
}

std::string warning_text(const Warning &warning) {
    std::string text = loss_text(warning.kind);
    if (warning.times > 1) text += " (" + std::to_string(warning.times) + " times; the last here)";
    return text;
}

Result run(const std::string &main_path, const Options &options) {
    Result result;
    Collector collector(options, result);
    // Texts from memory are set while no file is open: before sc_lex_init.
    tplex_clear_memory_sources();
    for (const auto &[path, text] : options.memory_sources) {
        const status_code set = tplex_set_memory_source(path.c_str(), text.data(), text.size());
        if (set != 0) collector.failure(unplaced(set, path));
    }
    tplex_keep_facts(1);
    const status_code init = sc_lex_init();
    if (init < 0) {
        collector.failure(unplaced(init, ""));
        tplex_clear_memory_sources();
        return result;
    }
    for (const std::string &name : options.predefined) {
        std::vector<char> writable(name.begin(), name.end());
        writable.push_back('\0');
        char *names[] = {writable.data()};
        const status_code defined = sc_lex_init_defines(names, 1);
        if (defined < 0) collector.failure(unplaced(defined, name));
    }
    // The folders come after the main file: a relative name is searched only
    // in them once there are any, and the main file is named as given.
    const status_code opened = sc_lex_init_file(main_path.c_str());
    result.opened = opened >= 0;
    if (result.opened) {
        for (const std::string &dir : options.include_dirs) {
            const status_code added = add_include_dir(dir.c_str());
            if (added < 0) collector.failure(unplaced(added, dir));
        }
        lex(collector, result.stopped);
    } else {
        Failure f = failure_of(opened);
        f.at = {};
        collector.failure(std::move(f));
    }
    collect_facts(result);
    sg_closesources();
    lex_free();
    tplex_clear_memory_sources();
    for (const std::string &path : result.files) result.texts[path] = text_read(path, options);
    for (Include &include : result.includes) include.written = written_name(include, result);
    return result;
}

}  // namespace tplex::session
