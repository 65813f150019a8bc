// The one place the engine touches the file system, so the web build can swap
// the backing store and so every durable write goes through the same rules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform::Files {

// The whole file, or nullopt with the reason (strerror text) in *error when given.
std::optional<std::string> ReadAll(const std::filesystem::path& path, std::string* error);

// Replaces the file so that a crash at any instant leaves either the old or the
// new contents, never a mix: parent directories are created, the bytes go to a
// temporary sibling that is synced and renamed over the target, and the directory
// is synced so the rename itself survives a power cut.
// Throws std::runtime_error naming the path and the reason; the temporary file is
// removed and the target left untouched.
void WriteAtomic(const std::filesystem::path& path, std::string_view contents);

// Appends line + '\n' with a single O_APPEND write, so concurrent appenders and a
// crash mid-run never interleave half lines. Creates parent directories.
// Throws std::runtime_error naming the path and the reason.
void AppendLine(const std::filesystem::path& path, std::string_view line);

}  // namespace Platform::Files
