// Preloaded into a program under test: SIGKILLs it at the rename named by the environment, before
// the rename happens, as a pulled cable or kill -9 would cut it off at that very step.
//   TARVEX_KILL_RENAME_FROM  the end of the renamed file's path (required)
//   TARVEX_KILL_RENAME_TO    the end of the new name's path (optional)
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

namespace {

int endsWith(const char *text, const char *end)
{
    const size_t n = strlen(text);
    const size_t m = strlen(end);
    return n >= m && strcmp(text + n - m, end) == 0;
}

void killIfNamed(const char *from, const char *to)
{
    const char *wantFrom = getenv("TARVEX_KILL_RENAME_FROM");
    const char *wantTo = getenv("TARVEX_KILL_RENAME_TO");
    if (!wantFrom || !*wantFrom || !from || !endsWith(from, wantFrom))
        return;
    if (wantTo && *wantTo && (!to || !endsWith(to, wantTo)))
        return;
    raise(SIGKILL);
}

}  // namespace

extern "C" {

int rename(const char *from, const char *to)
{
    static int (*real)(const char *, const char *);
    killIfNamed(from, to);
    if (!real)
        real = reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    static int (*real)(int, const char *, int, const char *);
    killIfNamed(from, to);
    if (!real)
        real = reinterpret_cast<int (*)(int, const char *, int, const char *)>(dlsym(RTLD_NEXT, "renameat"));
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    static int (*real)(int, const char *, int, const char *, unsigned int);
    killIfNamed(from, to);
    if (!real)
        real = reinterpret_cast<int (*)(int, const char *, int, const char *, unsigned int)>(dlsym(RTLD_NEXT, "renameat2"));
    return real(fromDir, from, toDir, to, flags);
}

}  // extern "C"
