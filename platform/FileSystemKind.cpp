// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSystemKind.h"

#ifdef Q_OS_WIN

bool OnPseudoFileSystem(qintptr) { return false; }
bool PathOnPseudoFileSystem(const QString&) { return false; }

#else
#include <QFile>

#include <sys/vfs.h>

#include <algorithm>
#include <array>

namespace {

// The kernel's interface file systems, by the magic numbers of linux/magic.h.
constexpr std::array<unsigned long, 22> kPseudoFileSystems{
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x62656570, // configfs
    0xcafe4a11, // bpf
    0x6165676c, // pstore
    0xde5e81e4, // efivarfs
    0x65735543, // fusectl
    0x1cd1,     // devpts
    0x42494e4d, // binfmt_misc
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0x6e736673, // nsfs
    0x67596969, // rpc_pipefs
    0x6e667364, // nfsd
    0x19800202, // mqueue
    0x50495045, // pipefs
    0x534f434b, // sockfs
};

bool IsPseudo(const struct statfs& info)
{
    return std::ranges::find(kPseudoFileSystems, static_cast<unsigned long>(info.f_type)) != kPseudoFileSystems.end();
}

} // namespace

bool OnPseudoFileSystem(qintptr handle)
{
    struct statfs info {};
    return ::fstatfs(int(handle), &info) == 0 && IsPseudo(info);
}

bool PathOnPseudoFileSystem(const QString& path)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0 && IsPseudo(info);
}

#endif
