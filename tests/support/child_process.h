// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>

// Runs a piece of a test in a child process of its own: as another user, or
// so that it can be killed half-way. The child ends with _exit, so nothing of
// the test program's state (its QApplication, GoogleTest's records) is torn
// down twice; it reports through its exit code only.
namespace child_process {

// The user and group that permission bits hold back, when the test runs as
// root: "nobody" and "nogroup" (or "nobody" as a group).
struct Unprivileged {
    uid_t uid;
    gid_t gid;
};

inline std::optional<Unprivileged> FindUnprivileged() {
    const passwd* user = getpwnam("nobody");
    if (user == nullptr) return std::nullopt;
    const group* nogroup = getgrnam("nogroup");
    return Unprivileged{user->pw_uid, nogroup != nullptr ? nogroup->gr_gid : user->pw_gid};
}

// Starts body() in a child; its result is the child's exit code. With `as`,
// the child drops every privilege for that user first (exit code 125 when it
// cannot).
inline pid_t Start(const std::function<int()>& body,
                   std::optional<Unprivileged> as = std::nullopt) {
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;
    if (as && (setgroups(0, nullptr) != 0 || setresgid(as->gid, as->gid, as->gid) != 0 ||
               setresuid(as->uid, as->uid, as->uid) != 0)) {
        _exit(125);
    }
    int code = 126;
    try {
        code = body();
    } catch (...) {
        code = 127;  // an exception the body did not expect
    }
    _exit(code);
}

// The child's exit code, or -signal when a signal ended it.
inline int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

inline int Run(const std::function<int()>& body, std::optional<Unprivileged> as = std::nullopt) {
    return Wait(Start(body, as));
}

}  // namespace child_process
