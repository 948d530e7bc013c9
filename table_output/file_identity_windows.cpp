// File identity on Windows: the volume serial number and the file index of
// GetFileInformationByHandle, held by a duplicate of the stream's handle
// (which shares no deletion: while it is held, the name cannot go to
// another file). The name is opened without following a reparse point (a
// symbolic link or junction), so a link is seen as itself.
#include <io.h>
#include <windows.h>

#include "table_output/file_identity.h"

namespace tplex {

namespace {

// Regular: a disk file that is neither a folder nor a reparse point.
file_identity identify_handle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        return file_identity{false, 0, 0, false, 0};
    }
    return file_identity{true, info.dwVolumeSerialNumber,
                         std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow, false, 0};
}

}  // namespace

file_identity identify_open_file(std::FILE *file) {
    if (file == nullptr) return file_identity{false, 0, 0, false, 0};
    const auto stream = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    file_identity made = identify_handle(stream);
    HANDLE held = nullptr;
    if (made.regular && DuplicateHandle(GetCurrentProcess(), stream, GetCurrentProcess(), &held, 0,
                                        FALSE, DUPLICATE_SAME_ACCESS) != 0) {
        made.holding = true;
        made.handle = reinterpret_cast<std::intptr_t>(held);
    } else {
        made.regular = false;  // not held: nothing is deleted
    }
    return made;
}

// The held handle goes first: it shares no deletion, not even with this.
void remove_if_same_file(const char *name, file_identity &made) {
    if (!made.regular) {
        release_file_identity(made);
        return;
    }
    HANDLE handle = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const file_identity now = identify_handle(handle);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    const bool same = now.regular && now.device == made.device && now.index == made.index;
    release_file_identity(made);
    if (same) DeleteFileA(name);
}

void release_file_identity(file_identity &made) {
    if (made.holding) CloseHandle(reinterpret_cast<HANDLE>(made.handle));
    made.holding = false;
    made.regular = false;
}

}  // namespace tplex
