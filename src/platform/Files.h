// The one place the engine touches the file system, so the web build can swap
// the backing store and so every durable write goes through the same rules.
//
// Use: ReadRegular for anything a player or an author may have put there (it is
// bounded and never blocks), WriteAtomic for whole files, AppendLine for logs;
// RemoveStaleTemporaries and MoveAside tidy up after a crash or a bad file.
// Every call succeeds or says why (a reason string or an exception naming the
// path). Not here: where files live (Paths.h) or what they hold.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Files {

// The whole file, or nullopt with the reason (strerror text) in *error when given.
std::optional<std::string> ReadAll(const std::filesystem::path& path, std::string* error);

// The whole file when it is a regular file (or a link to one) of at most maxBytes
// bytes; otherwise nullopt with the reason in *error ("is a directory", "larger
// than 1048576 bytes", a strerror text). Never waits on a FIFO and never reads
// a device, so a hostile path cannot hang the caller or exhaust its memory.
std::optional<std::string> ReadRegular(const std::filesystem::path& path, std::size_t maxBytes, std::string* error);
// Why ReadRegular refused, for callers that word it their own way.
enum class Refusal {
    None,
    Unreadable,  // missing, no permission, an I/O error: *error has the system's words
    Folder,
    NotRegular,  // a FIFO, a device or a socket
    TooLarge,
};
std::optional<std::string> ReadRegular(const std::filesystem::path& path, std::size_t maxBytes, std::string* error,
                                       Refusal* refusal);

// What is at path, when it exists and is something other than a regular file
// (links followed): "is a directory", "is a FIFO", "is a device", "is a socket".
// Empty when it is a regular file or nothing is there.
std::string NotARegularFile(const std::filesystem::path& path);

// Replaces the file so that a crash at any instant leaves either the old or the
// new contents, never a mix: parent directories are created, the bytes go to a
// temporary sibling "<path>.tmp.<pid>.<random>" that is created exclusively (a
// file or link already at that name is never opened), synced and renamed over
// the target, and the directory is synced so the rename itself survives a
// power cut. The new file keeps the permissions of the one it replaces; a new
// file gets newFileMode less the umask. A target without any write permission
// is read-only by the user's choice and is not replaced.
// Throws std::runtime_error naming the path and the reason; the temporary file is
// removed and the target left untouched.
void WriteAtomic(const std::filesystem::path& path, std::string_view contents, unsigned newFileMode = 0644);

// Removes the temporary siblings of path that WriteAtomic calls cut short by a
// crash left behind (files and links named "<path>.tmp.*" whose writing process
// is gone; a link is removed, never what it points to). Best effort: returns
// how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);

// Moves path aside to the first free name of "<path><suffix>", "<path><suffix>.1",
// ... "<path><suffix>.<keep - 1>", never replacing an earlier copy; when all
// are taken the last one is replaced, so the earliest copies and the newest are
// kept and at most keep copies pile up. Returns the name used, or nullopt with
// the reason in *error.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, const std::string& suffix, int keep,
                                               std::string* error);

// Appends line + '\n' with a single O_APPEND write, so concurrent appenders and a
// crash mid-run never interleave half lines. Creates parent directories.
// Throws std::runtime_error naming the path and the reason.
void AppendLine(const std::filesystem::path& path, std::string_view line);

}  // namespace Platform::Files
