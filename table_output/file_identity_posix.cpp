// File identity on a POSIX host: device and inode, read without following
// a symbolic link at the name.
#include <sys/stat.h>
#include <unistd.h>

#include "table_output/file_identity.h"

namespace tplex {

file_identity identify_open_file(std::FILE *file) {
    struct stat st {};
    if (file == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        return file_identity{false, 0, 0};
    }
    return file_identity{true, static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino)};
}

void remove_if_same_file(const char *name, const file_identity &made) {
    struct stat st {};
    if (!made.regular || lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (static_cast<std::uint64_t>(st.st_dev) != made.device ||
        static_cast<std::uint64_t>(st.st_ino) != made.index) {
        return;
    }
    unlink(name);
}

}  // namespace tplex
