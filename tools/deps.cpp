// tplex deps: the files a source depends on, as a make rule of the form a
// C compiler writes with -MD -MP.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands.h"
#include "report.h"
#include "tplex/services.h"

namespace tplex::tool {

namespace {

// A path for a make rule as GNU make reads it back: a blank as "\ ", "$" as
// "$$", "#" and ":" after a backslash (a bare ":" would end the target), and
// in a target "%" too (a bare one makes a pattern rule; a prerequisite takes
// it as it is, and a backslash as part of the name).
std::string make_escaped(const std::string &path, bool target) {
    std::string out;
    for (const char c : path) {
        if (c == ' ' || c == '#' || c == ':' || (c == '%' && target)) out += '\\';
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
    std::string rule = make_escaped(target, true) + ":";
    for (const std::string &f : files_) rule += " \\\n " + make_escaped(f, false);
    rule += "\n";
    // An empty rule for each included file: when one is deleted along with
    // its #include, make does not stop for want of it.
    for (std::size_t i = 1; i < files_.size(); ++i)
        rule += "\n" + make_escaped(files_[i], true) + ":\n";
    return rule;
}

std::string DependencyList::unwritable(const std::string &target) const {
    if (target.find_first_of("\t\n") != std::string::npos) return target;
    for (const std::string &f : files_)
        if (f.find_first_of("\t\n") != std::string::npos) return f;
    return "";
}

std::string default_target(const std::string &file) {
    const std::size_t slash = file.find_last_of("/\\");
    const std::size_t dot = file.rfind('.');
    const bool has_ext =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return display_path(has_ext ? file.substr(0, dot) : file) + ".tbl";
}

// The text goes to a file of a unique name beside path (another run may
// write the same path at the same time), made as a new file would be, then
// renamed over path.
std::string write_whole(const std::string &path, const std::string &text) {
    std::string beside = path + ".XXXXXX";
#ifdef _WIN32
    const int fd = _mktemp_s(&beside[0], beside.size() + 1) == 0
                       ? _open(beside.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                               _S_IREAD | _S_IWRITE)
                       : -1;
    std::FILE *out = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
#else
    const int fd = mkstemp(&beside[0]);
    const mode_t mask = umask(0);  // mkstemp makes the file for its owner alone
    umask(mask);
    std::FILE *out = fd >= 0 && fchmod(fd, 0666 & ~mask) == 0 ? fdopen(fd, "wb") : nullptr;
#endif
    if (out == nullptr) {
        if (fd >= 0) close(fd), std::remove(beside.c_str());
        return "cannot create a file beside " + path;
    }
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
