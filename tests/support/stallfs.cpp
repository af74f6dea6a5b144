// stallfs — a test-only pass-through file system that stalls on command, standing between a
// board and its shared folder the way a slow or sleeping file server does.
//
//   stallfs <folder> <mountpoint> [--delay MS] [--state FILE] [FUSE options, e.g. -f]
//
// Every operation on <mountpoint> is done on <folder>, after a pause of MS milliseconds (0 unless
// given). SIGUSR1 makes every operation wait without an answer until SIGUSR2 arrives: a server
// that stopped answering for a while. With --state, FILE holds "1" from the moment the stall is in
// effect and "0" from the moment it ended, so that a test knows when its signal has landed.
// Test support only; not part of the board.
#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string g_root;
int g_delayMs = 0;
std::atomic<bool> g_stalled{false};
std::mutex g_mutex;
std::condition_variable g_resumed;
int g_stateFd = -1; // --state: where the handlers say whether the stall is in effect

// Signal handlers only flip the flag and write the state file (pwrite is safe in a handler); a
// watcher thread wakes the waiting operations.
void tellState(const char *state)
{
    if (g_stateFd >= 0 && pwrite(g_stateFd, state, 1, 0) != 1) return;
}
void onStall(int)
{
    g_stalled = true;
    tellState("1");
}
void onResume(int)
{
    g_stalled = false;
    tellState("0");
}

void gate()
{
    if (g_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
    std::unique_lock<std::mutex> lock(g_mutex);
    g_resumed.wait(lock, [] { return !g_stalled.load(); });
}

std::string real(const char *path) { return g_root + path; }
int fail() { return -errno; }

int op_getattr(const char *path, struct stat *st, fuse_file_info *fi)
{
    gate();
    if (fi) return fstat(int(fi->fh), st) == 0 ? 0 : fail();
    return lstat(real(path).c_str(), st) == 0 ? 0 : fail();
}

int op_readlink(const char *path, char *buf, size_t size)
{
    gate();
    const ssize_t n = readlink(real(path).c_str(), buf, size - 1);
    if (n < 0) return fail();
    buf[n] = '\0';
    return 0;
}

int op_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t, fuse_file_info *,
               fuse_readdir_flags)
{
    gate();
    DIR *dir = opendir(real(path).c_str());
    if (!dir) return fail();
    while (dirent *e = readdir(dir)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = mode_t(e->d_type) << 12;
        if (fill(buf, e->d_name, &st, 0, fuse_fill_dir_flags(0))) break;
    }
    closedir(dir);
    return 0;
}

int op_mkdir(const char *path, mode_t mode) { gate(); return mkdir(real(path).c_str(), mode) == 0 ? 0 : fail(); }
int op_unlink(const char *path) { gate(); return unlink(real(path).c_str()) == 0 ? 0 : fail(); }
int op_rmdir(const char *path) { gate(); return rmdir(real(path).c_str()) == 0 ? 0 : fail(); }
int op_symlink(const char *to, const char *path) { gate(); return symlink(to, real(path).c_str()) == 0 ? 0 : fail(); }
int op_link(const char *from, const char *to) { gate(); return link(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail(); }

int op_rename(const char *from, const char *to, unsigned int flags)
{
    gate();
    if (flags) return -EINVAL;
    return rename(real(from).c_str(), real(to).c_str()) == 0 ? 0 : fail();
}

int op_chmod(const char *path, mode_t mode, fuse_file_info *fi)
{
    gate();
    if (fi) return fchmod(int(fi->fh), mode) == 0 ? 0 : fail();
    return chmod(real(path).c_str(), mode) == 0 ? 0 : fail();
}

int op_truncate(const char *path, off_t size, fuse_file_info *fi)
{
    gate();
    if (fi) return ftruncate(int(fi->fh), size) == 0 ? 0 : fail();
    return truncate(real(path).c_str(), size) == 0 ? 0 : fail();
}

int op_utimens(const char *path, const timespec tv[2], fuse_file_info *fi)
{
    gate();
    if (fi) return futimens(int(fi->fh), tv) == 0 ? 0 : fail();
    return utimensat(AT_FDCWD, real(path).c_str(), tv, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

int op_open(const char *path, fuse_file_info *fi)
{
    gate();
    const int fd = open(real(path).c_str(), fi->flags);
    if (fd < 0) return fail();
    fi->fh = uint64_t(fd);
    fi->direct_io = 1; // every read and write reaches this program, and so its stalls
    return 0;
}

int op_create(const char *path, mode_t mode, fuse_file_info *fi)
{
    gate();
    const int fd = open(real(path).c_str(), fi->flags, mode);
    if (fd < 0) return fail();
    fi->fh = uint64_t(fd);
    fi->direct_io = 1;
    return 0;
}

int op_read(const char *, char *buf, size_t size, off_t at, fuse_file_info *fi)
{
    gate();
    const ssize_t n = pread(int(fi->fh), buf, size, at);
    return n < 0 ? fail() : int(n);
}

int op_write(const char *, const char *buf, size_t size, off_t at, fuse_file_info *fi)
{
    gate();
    const ssize_t n = pwrite(int(fi->fh), buf, size, at);
    return n < 0 ? fail() : int(n);
}

int op_statfs(const char *path, struct statvfs *st)
{
    gate();
    return statvfs(real(path).c_str(), st) == 0 ? 0 : fail();
}

int op_release(const char *, fuse_file_info *fi)
{
    close(int(fi->fh));
    return 0;
}

int op_fsync(const char *, int dataOnly, fuse_file_info *fi)
{
    gate();
    return (dataOnly ? fdatasync(int(fi->fh)) : fsync(int(fi->fh))) == 0 ? 0 : fail();
}

int op_access(const char *path, int mask) { gate(); return access(real(path).c_str(), mask) == 0 ? 0 : fail(); }

void *op_init(fuse_conn_info *, fuse_config *cfg)
{
    cfg->use_ino = 1;       // the folder's own inode numbers: the board tells files apart by them
    cfg->entry_timeout = 0; // no caching: every look-up reaches the folder (and the stall)
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<char *> args;
    args.push_back(argv[0]);
    std::vector<char *> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--delay") == 0 && i + 1 < argc) {
            g_delayMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--state") == 0 && i + 1 < argc) {
            g_stateFd = open(argv[++i], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (g_stateFd < 0) {
                std::perror("stallfs: --state");
                return 2;
            }
            tellState("0");
        } else if (argv[i][0] != '-' && positional.empty()) {
            positional.push_back(argv[i]);
        } else {
            args.push_back(argv[i]);
        }
    }
    if (positional.empty()) {
        std::fprintf(stderr, "usage: stallfs <folder> <mountpoint> [--delay MS] [--state FILE] [FUSE options]\n");
        return 2;
    }
    char resolved[PATH_MAX];
    if (!realpath(positional[0], resolved)) {
        std::perror("stallfs");
        return 2;
    }
    g_root = resolved;

    std::signal(SIGUSR1, onStall);
    std::signal(SIGUSR2, onResume);
    // Wakes the operations waiting in a stall once SIGUSR2 cleared it.
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!g_stalled) {
                std::lock_guard<std::mutex> lock(g_mutex);
                g_resumed.notify_all();
            }
        }
    }).detach();

    fuse_operations ops{};
    ops.getattr = op_getattr;
    ops.readlink = op_readlink;
    ops.mkdir = op_mkdir;
    ops.unlink = op_unlink;
    ops.rmdir = op_rmdir;
    ops.symlink = op_symlink;
    ops.rename = op_rename;
    ops.link = op_link;
    ops.chmod = op_chmod;
    ops.truncate = op_truncate;
    ops.open = op_open;
    ops.read = op_read;
    ops.write = op_write;
    ops.statfs = op_statfs;
    ops.release = op_release;
    ops.fsync = op_fsync;
    ops.readdir = op_readdir;
    ops.access = op_access;
    ops.create = op_create;
    ops.utimens = op_utimens;
    ops.init = op_init;
    return fuse_main(int(args.size()), args.data(), &ops, nullptr);
}
