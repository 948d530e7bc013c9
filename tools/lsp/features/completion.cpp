// Completion: file names after #include ", hash words after #, and else the
// reserved words and the names defined where the cursor stands. The words
// are the library's own lists (tplex/services.h), never a copy.
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "requests.h"
#include "tplex/services.h"

namespace tplex::lsp::features {
namespace {

// CompletionItemKind of the protocol.
constexpr int item_keyword = 14, item_file = 17, item_folder = 19, item_constant = 21;

// A listing of folders stops at this many names, and says it is incomplete.
constexpr std::size_t max_listed = 500;

std::string lower(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The part of a line before the cursor that names a file after #include ",
// or nullopt when the cursor is not there. The hash word may stand without
// its "#", as the lexer reads it.
std::optional<std::string_view> include_name(std::string_view before) {
    std::size_t p = before.find_first_not_of(" \t");
    if (p == std::string_view::npos) return std::nullopt;
    if (before[p] == '#') ++p;
    if (lower(std::string(before.substr(p, 7))) != "include") return std::nullopt;
    p = before.find_first_not_of(" \t", p + 7);
    if (p == std::string_view::npos || before[p] != '"') return std::nullopt;
    const std::string_view name = before.substr(p + 1);
    if (name.find('"') != std::string_view::npos) return std::nullopt;
    return name;
}

// The folders the include search went through: those of the files the
// #includes opened, and those each failed #include tried (folder, one
// backslash, name), in the order met.
std::vector<std::string> include_folders(const session::Result &result) {
    std::vector<std::string> out;
    const auto add = [&](const std::string &joined) {
        const std::size_t cut = joined.rfind('\\');
        if (cut == std::string::npos || cut == 0) return;
        const std::string folder = absolute_path(joined.substr(0, cut));
        if (std::find(out.begin(), out.end(), folder) == out.end()) out.push_back(folder);
    };
    for (const session::Include &inc : result.includes) add(inc.opened);
    for (const session::Failure &f : result.failures)
        for (const session::Failure::Try &t : f.tried) add(t.path);
    return out;
}

void list_folder(const std::string &folder, std::set<std::pair<std::string, bool>> &names,
                 bool &cut) {
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;  // ".", ".." and hidden files
        if (names.size() >= max_listed) {
            cut = true;
            break;
        }
        bool is_folder = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            DIR *probe = opendir((folder + "/" + e->d_name).c_str());
            is_folder = probe != nullptr;
            if (probe != nullptr) closedir(probe);
        }
        names.insert({e->d_name, is_folder});
    }
    closedir(dir);
}

json file_items(std::string_view typed, const std::vector<std::string> &folders, json range) {
    // What is typed up to its last separator is a folder within each folder.
    const std::size_t cut_at = typed.find_last_of("/\\");
    const std::string sub =
        cut_at == std::string_view::npos ? "" : "/" + std::string(typed.substr(0, cut_at));
    std::set<std::pair<std::string, bool>> names;
    bool cut = false;
    for (const std::string &folder : folders) list_folder(folder + sub, names, cut);
    json items = json::array();
    for (const auto &[name, is_folder] : names) {
        const std::string text = is_folder ? name + "/" : name;
        items.push_back({{"label", text},
                         {"kind", is_folder ? item_folder : item_file},
                         {"textEdit", {{"range", range}, {"newText", text}}}});
    }
    return {{"isIncomplete", cut}, {"items", std::move(items)}};
}

json list(json items) {
    return {{"isIncomplete", false}, {"items", std::move(items)}};
}

json hash_word_items() {
    json items = json::array();
#define TPLEX_HASH_WORD_ITEM(code, spelling) \
    items.push_back({{"label", lower(spelling)}, {"kind", item_keyword}});
    TPLEX_HASH_WORD_LIST(TPLEX_HASH_WORD_ITEM)
#undef TPLEX_HASH_WORD_ITEM
    return list(std::move(items));
}

// Whether a #define read before the cursor holds there: in the document
// before it, or in a file an #include before it opened (through any chain
// of #includes).
bool defined_before(Sources &sources, const session::Define &d, LibraryPlace cursor,
                    const std::map<std::string, const session::Include *> &opener) {
    const session::Place *at = &d.at;
    for (int depth = 0; depth <= TPLEX_SOURCE_FRAMES; ++depth) {
        if (sources.in_document(*at))
            return at->line < cursor.line ||
                   (at->line == cursor.line && at->column < cursor.column);
        const auto found = opener.find(at->path);
        if (found == opener.end()) return false;
        at = &found->second->at;
    }
    return false;
}

}  // namespace

json completion(std::string_view text, const LineIndex &lines, Encoding encoding, Sources *sources,
                Position at) {
    const std::size_t offset = offset_at(text, lines, at, encoding);
    const std::size_t line_start = lines.start(lines.line_of(offset));
    const std::string_view before = text.substr(line_start, offset - line_start);

    if (const auto typed = include_name(before)) {
        std::vector<std::string> folders;
        if (sources != nullptr) {
            folders = include_folders(sources->result());
            const std::string own = absolute_path(sources->snapshot().path);
            folders.push_back(own.substr(0, own.rfind('/')));
        }
        const std::size_t name_start =
            offset - typed->size() +
            (typed->find_last_of("/\\") == std::string_view::npos ? 0
                                                                  : typed->find_last_of("/\\") + 1);
        return file_items(*typed, folders,
                          range_of(position_at(text, lines, name_start, encoding), at));
    }
    // Right after a quote or a slash (typed as a trigger character outside
    // an #include) there is no word to complete.
    if (!before.empty() && (before.back() == '"' || before.back() == '/'))
        return list(json::array());
    std::size_t word = before.size();
    while (word > 0 && is_word_char(before[word - 1])) --word;
    if (word > 0 && before[word - 1] == '#') return hash_word_items();

    json items = json::array();
    static constexpr const char *reserved[] = {
#define TPLEX_RESERVED_WORD_SPELLING(name, spelling) spelling,
        TPLEX_RESERVED_WORD_LIST(TPLEX_RESERVED_WORD_SPELLING)
#undef TPLEX_RESERVED_WORD_SPELLING
    };
    for (const char *w : reserved)
        if (std::isalpha(static_cast<unsigned char>(w[0])) != 0)  // "<=" and the like are operators
            items.push_back({{"label", w}, {"kind", item_keyword}});
    if (sources == nullptr) return list(std::move(items));

    const session::Result &result = sources->result();
    std::map<std::string, const session::Include *> opener;
    for (const session::Include &inc : result.includes)
        if (!inc.opened.empty()) opener.emplace(inc.opened, &inc);
    const FileText &doc = sources->document();
    const LibraryPlace cursor = doc.library_place(doc.offset(at));
    std::set<std::string> named;
    for (const session::Define &d : result.defines) {
        if (!d.live || !defined_before(*sources, d, cursor, opener) || !named.insert(d.name).second)
            continue;
        items.push_back({{"label", d.name},
                         {"kind", item_constant},
                         {"detail", d.body.empty() ? "defined" : d.body}});
    }
    return list(std::move(items));
}

}  // namespace tplex::lsp::features
