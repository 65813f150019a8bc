// Reading one authored file: only a regular file inside the data directory, of
// bounded size, parsed as JSON of bounded depth with no key given twice.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "content/DataError.h"

namespace Content {

inline constexpr std::size_t kMaxDataFileBytes = 4u << 20;   // a JSON data file; the largest shipped one is 15 KB
inline constexpr std::size_t kMaxFontFileBytes = 32u << 20;  // the bundled font is 0.7 MB
inline constexpr int kMaxJsonDepth = 100;  // arrays and objects inside each other; the shipped data goes 13 deep

// The bytes of dataDir/relative, or nothing with the reason in `reason`. Refused:
// a path that leads outside the data directory (through a link or otherwise),
// anything but a regular file (a folder, a FIFO, a device: none is opened in a
// way that can block), and a file larger than maxBytes.
std::optional<std::string> ReadDataFile(const std::filesystem::path& dataDir, const std::filesystem::path& relative,
                                        std::size_t maxBytes, std::string& reason);
// The same with the data directory's canonical path given, for a reader of many
// files: each resolution of a path is a system call per part of it.
std::optional<std::string> ReadDataFile(const std::filesystem::path& dataDir, const std::filesystem::path& canonicalDir,
                                        const std::filesystem::path& relative, std::size_t maxBytes,
                                        std::string& reason);

// Parses a whole JSON text. Errors go to `errors` under `file`: a syntax error
// (no pointer; the reason gives line and column), a number beyond the range of
// a double and nesting deeper than kMaxJsonDepth (at the value's pointer), and
// a key given twice in one object (at the second one; parsing goes on, so every
// repeated key is listed). Nothing is returned when the text cannot be parsed.
std::optional<nlohmann::json> ParseDataJson(const std::string& text, const std::string& file, DataErrors& errors);

}  // namespace Content
