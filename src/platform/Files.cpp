#include "platform/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/BuiltForSize.h"

THRONG_BUILT_FOR_SIZE_BEGIN

namespace Platform::Files {
namespace {

std::string Describe(int err) { return std::strerror(err); }

[[noreturn]] void Fail(const std::string& what, const std::filesystem::path& path, const std::string& reason) {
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

std::string DescribeType(mode_t mode) {
    if (S_ISREG(mode)) return "";
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
    if (S_ISSOCK(mode)) return "is a socket";
    return "is not a regular file";
}

// Sixty-four bits nobody can guess ahead, so a name cannot be planted at leisure;
// the exclusive create is what makes the write safe, this only makes it unlikely
// to need a second try.
std::uint64_t Unpredictable() {
    static const std::uint64_t mixed = [] {
        std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (const std::exception&) {
            // no entropy source: the clock and the counter below still differ per call
        }
        return seed;
    }();
    static std::atomic<std::uint64_t> counter{0};
    // splitmix64 over a counter: distinct for every call of this process.
    std::uint64_t z = mixed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string TemporaryPrefix(const std::filesystem::path& path) { return path.filename().string() + ".tmp."; }

// Appends what is left of `fd` to `out`: 0, an errno value, or EFBIG once `out`
// holds more than maxBytes.
int ReadToEnd(int fd, std::size_t maxBytes, std::string& out) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        out.append(buffer, static_cast<std::size_t>(n));
        if (out.size() > maxBytes) return EFBIG;
    }
}

}  // namespace

std::optional<std::string> ReadAll(const std::filesystem::path& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = Describe(errno);
        return std::nullopt;
    }
    std::string contents;
    const int err = ReadToEnd(fd, std::numeric_limits<std::size_t>::max(), contents);
    ::close(fd);
    if (err == 0) return contents;
    if (error) *error = Describe(err);
    return std::nullopt;
}

std::optional<std::string> ReadRegular(const std::filesystem::path& path, std::size_t maxBytes, std::string* error) {
    return ReadRegular(path, maxBytes, error, nullptr);
}

std::optional<std::string> ReadRegular(const std::filesystem::path& path, std::size_t maxBytes, std::string* error,
                                       Refusal* refusal) {
    if (refusal) *refusal = Refusal::None;
    const auto refuse = [error, refusal](std::string why,
                                         Refusal kind = Refusal::Unreadable) -> std::optional<std::string> {
        if (error) *error = std::move(why);
        if (refusal) *refusal = kind;
        return std::nullopt;
    };
    const auto kindOf = [](mode_t mode) { return S_ISDIR(mode) ? Refusal::Folder : Refusal::NotRegular; };
    // Looked at before opening too: opening some devices has effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return refuse(Describe(errno));
    if (!S_ISREG(info.st_mode)) return refuse(DescribeType(info.st_mode), kindOf(info.st_mode));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(Describe(errno));
    // And after, in case something else was swapped in between.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int err = errno;
        ::close(fd);
        if (S_ISREG(info.st_mode)) return refuse(Describe(err));
        return refuse(DescribeType(info.st_mode), kindOf(info.st_mode));
    }
    const std::string tooBig = "larger than " + std::to_string(maxBytes) + " bytes";
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        ::close(fd);
        return refuse(tooBig, Refusal::TooLarge);
    }
    std::string contents;
    const int err = ReadToEnd(fd, maxBytes, contents);
    ::close(fd);
    if (err == EFBIG) return refuse(tooBig, Refusal::TooLarge);  // it grew while being read
    if (err != 0) return refuse(Describe(err));
    return contents;
}

std::string NotARegularFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    return DescribeType(info.st_mode);
}

void WriteAtomic(const std::filesystem::path& path, std::string_view contents, unsigned newFileMode) {
    CreateParents(path);

    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0;
    if (replacing) {
        if (!S_ISREG(existing.st_mode)) Fail("cannot replace", path, DescribeType(existing.st_mode));
        if ((existing.st_mode & 0222) == 0) Fail("cannot replace", path, "the file is read-only");
    }

    // Exclusive and without following links: whatever already sits at a
    // temporary name (a planted link, another process's write) is never opened,
    // and a fresh name is tried instead. The pid in the name tells a later run
    // whose temporary it was.
    std::filesystem::path temp;
    int fd = -1;
    int openErr = 0;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(Unpredictable()));
        temp = path;
        temp += ".tmp." + std::to_string(::getpid()) + "." + suffix;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    replacing ? 0600 : static_cast<mode_t>(newFileMode));
        openErr = fd < 0 ? errno : 0;
        if (fd < 0 && openErr != EEXIST) break;
    }
    if (fd < 0) Fail("cannot create temporary file for", path, Describe(openErr));

    int err = 0;
    const char* step = "cannot keep the permissions of";
    if (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) err = errno;
    if (err == 0) {
        err = WriteFully(fd, contents);
        step = "cannot write";
    }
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

int RemoveStaleTemporaries(const std::filesystem::path& path) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    const std::string prefix = TemporaryPrefix(path);
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return 0;
    int removed = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) continue;  // not ours to remove
        // "<pid>.<random>": a write of a process still running is left alone.
        char* rest = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &rest, 10);
        const bool named = rest && *rest == '.' && pid > 0;
        if (named && pid != ::getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) continue;
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& path, const std::string& suffix, int keep,
                                               std::string* error) {
    const auto candidate = [&](int n) {
        std::filesystem::path name = path;
        name += suffix;
        if (n > 0) {
            name += '.';
            name += std::to_string(n);
        }
        return name;
    };
    for (int n = 0; n < keep; ++n) {
        const std::filesystem::path kept = candidate(n);
        // A hard link claims the name only if it is free; the original then goes.
        if (::link(path.c_str(), kept.c_str()) == 0) {
            if (::unlink(path.c_str()) == 0) return kept;
            const int err = errno;
            ::unlink(kept.c_str());
            if (error) *error = Describe(err);
            return std::nullopt;
        }
        if (errno == EEXIST) continue;
        // No hard links here (some file systems, or path is not a file): look, then rename.
        struct stat info {};
        if (::lstat(kept.c_str(), &info) == 0) continue;
        if (::rename(path.c_str(), kept.c_str()) == 0) return kept;
        if (error) *error = Describe(errno);
        return std::nullopt;
    }
    const std::filesystem::path last = candidate(keep > 0 ? keep - 1 : 0);
    if (::rename(path.c_str(), last.c_str()) == 0) return last;
    if (error) *error = Describe(errno);
    return std::nullopt;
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

THRONG_BUILT_FOR_SIZE_END
