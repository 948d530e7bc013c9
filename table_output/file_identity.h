// Which file a table output made, so that abandoning it deletes that file
// and nothing else. The only code of the table output module that touches
// the host's file API beyond the C library: file_identity_posix.cpp on a
// POSIX host, file_identity_windows.cpp on Windows.
#ifndef TPLEX_TABLE_OUTPUT_FILE_IDENTITY_H
#define TPLEX_TABLE_OUTPUT_FILE_IDENTITY_H

#include <cstdint>
#include <cstdio>

namespace tplex {

// A file as the host tells files apart: device and inode on a POSIX host,
// volume serial number and file index on Windows. The identity is valid
// only while the file exists: once it is gone, a new file may get the same
// inode at once (ext4 reuses it). So the file is held open (a descriptor,
// a handle of its own) until the identity is released, whatever becomes of
// the stream, and no other file can be given its identity meanwhile.
struct file_identity {
    bool regular;  // a regular file whose identity is known; nothing else is ever deleted
    std::uint64_t device;
    std::uint64_t index;
    bool holding;          // held open through handle
    std::intptr_t handle;  // a descriptor (POSIX) or a HANDLE (Windows)
};

// The identity of the file behind an open stream, held open; not regular
// when the stream is not a regular file (a device, a FIFO) or the host
// cannot tell.
file_identity identify_open_file(std::FILE *file);
// Deletes name when it still names that same regular file itself: never a
// symbolic link (nor what it points at), a device, a FIFO, or a file that
// has taken the name since. Another process that renames files between the
// check and the deletion can still defeat it; nothing in one process can.
// Then releases the identity.
void remove_if_same_file(const char *name, file_identity &made);
// Lets the file go (the output is closed for good, or replaced); the
// identity is no longer held. Does nothing when it is not held.
void release_file_identity(file_identity &made);

}  // namespace tplex

#endif
