// SPDX-License-Identifier: GPL-3.0-or-later
// The file-system floor of a walk for marks: the least a run must do to know
// which files of a library are layers. It walks the folder tree as the
// listing names its entries, and reads the first bytes of every regular
// file (one open, one read, one close); nothing is parsed or converted.
//
//   bench_head_floor FOLDER
//
// Prints the seconds taken, then the number of files read.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

// A head is never longer than two short texts and a word.
constexpr int kHead = 1 + 255 + 2 + 1 + 255;

long ReadHeads(int folder)
{
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return 0;
    }
    long files = 0;
    char head[kHead];
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (entry->d_type == DT_DIR) {
            const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                files += ReadHeads(sub);
        } else if (entry->d_type == DT_REG) {
            const int fd = ::openat(::dirfd(dir), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            if (::pread(fd, head, sizeof head, 0) >= 0)
                ++files;
            ::close(fd);
        }
    }
    ::closedir(dir);
    return files;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: bench_head_floor FOLDER\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const long files = ReadHeads(::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %ld\n", seconds.count(), files);
    return files > 0 ? 0 : 1;
}
