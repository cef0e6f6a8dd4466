#pragma once

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// A benchmark that cannot set up its rounds stops with the reason, under its own name.
[[noreturn]] inline void fail(const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, qPrintable(what));
    std::exit(1);
}
