// Where a session looks for included files and which names it predefines:
// from initialize's initializationOptions, or else from a tplex_flags.txt in
// the document's folder or a folder above it (the way a C compiler's
// compile_flags.txt works).
#ifndef TPLEX_TOOLS_LSP_SETTINGS_H
#define TPLEX_TOOLS_LSP_SETTINGS_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json_rpc.h"

namespace tplex::lsp {

struct Settings {
    std::vector<std::string> include_dirs;  // absolute, in order
    std::vector<std::string> predefined;
};

inline constexpr const char flags_file_name[] = "tplex_flags.txt";

// An absolute, lexically normal folder: dir, counted from base when relative.
std::string absolute_folder(const std::string &dir, const std::string &base);

// initializationOptions {"includeDirs": [DIR...], "defines": [NAME...]}:
// none when it names neither; relative folders count from root.
std::optional<Settings> settings_of_options(const Fields &params, const std::string &root);

// A flags file's text: "-I DIR" (or "-IDIR") and "-D NAME" (or "-DNAME"),
// one a line; a relative folder counts from folder, the file's own. Blank
// lines and lines starting with '#' are skipped, and so is anything else.
Settings parse_flags(std::string_view text, const std::string &folder);

// The settings of the flags file nearest the document (its folder first,
// then each folder above it, then root); none when there is none.
std::optional<Settings> settings_of_flags_file(const std::string &document,
                                               const std::string &root);

}  // namespace tplex::lsp

#endif
