// Settings from initializationOptions and from flags files.
#include "settings.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tplex::lsp {
namespace fs = std::filesystem;

namespace {

// A flags file larger than this is no flags file.
constexpr std::uintmax_t max_flags_file = 1 << 20;

std::string trimmed(std::string_view s) {
    // Spaces, tabs and CR are trimmed, so CRLF lines read like LF ones. For example, " -I inc \r"
    // gives "-I inc", and an all-blank line gives an empty string.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t\r") - first + 1));
}

std::optional<Settings> read_flags(const fs::path &file) {
    std::error_code e;
    // A path that is not a regular file, is over 1 MiB, or raises any filesystem error gives none,
    // and the search moves on to the next folder.
    if (!fs::is_regular_file(file, e) || fs::file_size(file, e) > max_flags_file || e)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return std::nullopt;
    // A relative -I counts from the flags file's own folder.
    return parse_flags(text.str(), file.parent_path().string());
}

}  // namespace

std::string absolute_folder(const std::string &dir, const std::string &base) {
    fs::path p(dir);
    // For example, "../inc" with base "/w/src" gives "/w/inc". Trailing slashes are stripped, but
    // "/" alone is kept.
    if (p.is_relative()) p = fs::path(base) / p;
    std::string out = p.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::optional<Settings> settings_of_options(const Fields &params, const std::string &root) {
    const Fields options = params.object("initializationOptions", false);
    // Giving either key, even as an empty array, replaces the flags files entirely.
    if (!options.has("includeDirs") && !options.has("defines")) return std::nullopt;
    Settings s;
    const json &dirs = options.array("includeDirs", false);
    const json &names = options.array("defines", false);
    // An element that is no string is passed over, as an unknown option is.
    for (const json &dir : dirs)
        if (dir.is_string())
            s.include_dirs.push_back(absolute_folder(dir.get<std::string>(), root));
    for (const json &name : names)
        if (name.is_string()) s.predefined.push_back(name.get<std::string>());
    return s;
}

Settings parse_flags(std::string_view text, const std::string &folder) {
    Settings s;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string line = trimmed(text.substr(0, end));
        // A last line with no newline takes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Lines shorter than three characters, such as a bare "-I", are skipped, along with
        // comments and anything else. "-Iinc" gives "inc", and "-D FOO=1" gives "FOO=1".
        if (line.size() < 3 || line[0] != '-' || (line[1] != 'I' && line[1] != 'D')) continue;
        const std::string value = trimmed(std::string_view(line).substr(2));
        if (value.empty()) continue;
        if (line[1] == 'I')
            s.include_dirs.push_back(absolute_folder(value, folder));
        else
            s.predefined.push_back(value);
    }
    return s;
}

std::optional<Settings> settings_of_flags_file(const std::string &document,
                                               const std::string &root) {
    for (fs::path dir = fs::path(document).parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (auto s = read_flags(dir / flags_file_name)) return s;
        // At the filesystem root a path is its own parent, which ends the walk upward. The root is
        // read again afterwards even if the walk already passed it.
        if (dir == dir.parent_path()) break;
    }
    if (!root.empty()) return read_flags(fs::path(root) / flags_file_name);
    return std::nullopt;
}

}  // namespace tplex::lsp
