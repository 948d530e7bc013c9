// tplex deps: the files a source depends on, as a make rule of the form a
// C compiler writes with -MD -MP.
#include <algorithm>
#include <cstdio>
#include <string>

#include "commands.h"
#include "report.h"
#include "tplex/services.h"

namespace tplex::tool {

namespace {

// A path for a make rule: a blank as "\ ", "$" as "$$", "#" as "\#".
std::string make_escaped(const std::string &path) {
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

bool DependencyList::collect() {
    std::uint32_t unlisted = 0;
    const std::uint32_t listed = tplex_files_opened(&unlisted);
    files_.clear();
    for (std::uint32_t n = 1; n <= listed; ++n) {
        tplex_place place;
        if (tplex_opened_file(n, &place) != 0) return false;
        // The library lists paths as found; two spellings of one path (a
        // "\" and a "/") are one file to make.
        const std::string path = display_path(place.path);
        if (std::find(files_.begin(), files_.end(), path) == files_.end()) files_.push_back(path);
    }
    return unlisted == 0;
}

std::string DependencyList::make_rule(const std::string &target) const {
    std::string rule = make_escaped(target) + ":";
    for (const std::string &f : files_) rule += " \\\n " + make_escaped(f);
    rule += "\n";
    // An empty rule for each included file: when one is deleted along with
    // its #include, make does not stop for want of it.
    for (std::size_t i = 1; i < files_.size(); ++i) rule += "\n" + make_escaped(files_[i]) + ":\n";
    return rule;
}

std::string default_target(const std::string &file) {
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t dot = file.rfind('.');
    const bool has_ext =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return display_path(has_ext ? file.substr(0, dot) : file) + ".tbl";
}

std::string write_whole(const std::string &path, const std::string &text) {
    const std::string beside = path + ".tmp";
    std::FILE *out = std::fopen(beside.c_str(), "wb");
    if (out == nullptr) return "cannot create " + beside;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(beside.c_str());
        return "cannot write " + beside;
    }
#ifdef _WIN32
    std::remove(path.c_str());  // rename does not replace a file on Windows
#endif
    if (std::rename(beside.c_str(), path.c_str()) != 0) {
        std::remove(beside.c_str());
        return "cannot rename " + beside + " to " + path;
    }
    return "";
}

}  // namespace tplex::tool
