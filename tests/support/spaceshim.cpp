// Preloaded into a program under test: the file system holding the paths below a folder reports
// 8000 MB in all and a chosen number of megabytes free, as a nearly full iPod would; every other
// path reports what it really has.
//   TARVEX_SPACE_BELOW    the folder (required)
//   TARVEX_SPACE_FREE_MB  the free megabytes it reports
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>

extern "C" int statvfs(const char *path, struct statvfs *info)
{
    using Real = int (*)(const char *, struct statvfs *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "statvfs"));
    const int result = real(path, info);
    const char *below = getenv("TARVEX_SPACE_BELOW");
    const char *freeMB = getenv("TARVEX_SPACE_FREE_MB");
    if (result != 0 || !below || !*below || !freeMB || strncmp(path, below, strlen(below)) != 0)
        return result;
    info->f_bsize = info->f_frsize = 1048576;
    info->f_blocks = 8000;
    info->f_bfree = info->f_bavail = strtoul(freeMB, nullptr, 10);
    return 0;
}
