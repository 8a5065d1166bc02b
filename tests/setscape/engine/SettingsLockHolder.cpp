// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the lock beside a settings file as the store's writer would, then
//   settings_lock_holder LOCKFILE hold   prints "locked" and keeps the lock
//                                        until its standard input closes;
//   settings_lock_holder LOCKFILE die    ends at once without unlocking, so
//                                        the lock names a dead process.
#include <QCoreApplication>
#include <QLockFile>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3 || (std::strcmp(argv[2], "hold") != 0 && std::strcmp(argv[2], "die") != 0)) {
        std::fprintf(stderr, "usage: settings_lock_holder LOCKFILE hold|die\n");
        return 2;
    }
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    if (!lock.tryLock(0)) {
        std::fprintf(stderr, "settings_lock_holder: lock not taken\n");
        return 1;
    }
    if (std::strcmp(argv[2], "die") == 0)
        _exit(0);
    std::puts("locked");
    std::fflush(stdout);
    char buf[64];
    while (std::fgets(buf, sizeof buf, stdin)) {
    }
    return 0;
}
