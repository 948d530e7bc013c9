// File identity on a POSIX host: device and inode, read without following
// a symbolic link at the name, and a descriptor of its own that holds them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "table_output/file_identity.h"

namespace tplex {

file_identity identify_open_file(std::FILE *file) {
    struct stat st {};
    if (file == nullptr || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        return file_identity{false, 0, 0, false, 0};
    }
    // Without a descriptor of its own the inode could go with the stream,
    // and a new file take it: nothing is deleted then.
    const int held = fcntl(fileno(file), F_DUPFD_CLOEXEC, 0);
    return file_identity{held >= 0, static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino), held >= 0, held};
}

void remove_if_same_file(const char *name, file_identity &made) {
    struct stat st {};
    if (made.regular && lstat(name, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_dev) == made.device &&
        static_cast<std::uint64_t>(st.st_ino) == made.index) {
        unlink(name);
    }
    release_file_identity(made);
}

void release_file_identity(file_identity &made) {
    if (made.holding) close(static_cast<int>(made.handle));
    made.holding = false;
    made.regular = false;
}

}  // namespace tplex
