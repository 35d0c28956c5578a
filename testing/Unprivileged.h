#pragma once
// Runs a piece of a test as an unprivileged user, for tests of what permission bits do (root
// ignores them).
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ZorvTesting
{

// The user that `RunUnprivileged` becomes, and the result it gives when no child could become it.
inline constexpr uid_t UnprivilegedUser = 65534;
inline constexpr int NoUnprivilegedUser = 77;

// `f()` (a result from 0 to 255) run without root: in this process when it has no root, else in a
// child that gives up root first and exits with the result. -1 when the child did not end normally.
template <class F>
int RunUnprivileged(F&& f)
{
    if (::geteuid() != 0)
        return f();
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::setgid(UnprivilegedUser) != 0 || ::setuid(UnprivilegedUser) != 0)
            ::_exit(NoUnprivilegedUser);
        ::_exit(f());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace ZorvTesting
