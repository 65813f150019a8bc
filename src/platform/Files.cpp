#include "Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace Platform::Files {
namespace {

std::string Describe(int err) { return std::strerror(err); }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path,
                       const std::string& reason) {
    throw std::runtime_error(what + " " + path.string() + ": " + reason);
}

void CreateParents(const std::filesystem::path& path) {
    const std::filesystem::path parent = path.parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) Fail("cannot create directory for", path, ec.message());
}

// Writes everything, retrying short writes and signals; returns 0 or the errno.
int WriteFully(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int Close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

}  // namespace

std::optional<std::string> ReadAll(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Describe(errno);
        return std::nullopt;
    }
    std::string contents;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            if (error) *error = Describe(err);
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return contents;
}

void WriteAtomic(const std::filesystem::path& path, std::string_view contents) {
    CreateParents(path);

    // The pid keeps two processes sharing a data directory from clobbering each
    // other's temporary; the counter does the same for repeated writes whose
    // cleanup failed.
    static unsigned long sequence = 0;
    std::filesystem::path temp = path;
    temp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(sequence++);

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create temporary file for", path, Describe(errno));

    int err = WriteFully(fd, contents);
    const char* step = "cannot write";
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
        step = "cannot sync";
    }
    const int closeErr = Close(fd);
    if (err == 0 && closeErr != 0) {
        err = closeErr;
        step = "cannot close";
    }
    if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
        err = errno;
        step = "cannot replace";
    }
    if (err != 0) {
        ::unlink(temp.c_str());
        Fail(step, path, Describe(err));
    }

    // Without this the rename may be lost on power failure even though the data
    // blocks were synced. Some file systems cannot sync a directory (EINVAL);
    // there is nothing more to be done on those.
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) Fail("cannot open directory to sync", path, Describe(errno));
    err = ::fsync(dirFd) == 0 ? 0 : errno;
    ::close(dirFd);
    if (err != 0 && err != EINVAL && err != ENOTSUP) Fail("cannot sync directory of", path, Describe(err));
}

void AppendLine(const std::filesystem::path& path, std::string_view line) {
    CreateParents(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot open", path, Describe(errno));
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    int err = WriteFully(fd, buffer);
    const int closeErr = Close(fd);
    if (err == 0) err = closeErr;
    if (err != 0) Fail("cannot append to", path, Describe(err));
}

}  // namespace Platform::Files
