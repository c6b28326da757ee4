// Runs a program and then says on its standard output "peak-bytes N cpu-seconds S": the highest resident size the
// program reached and the processor time it took (user and system).
//   peak_of PROGRAM [ARGUMENTS...]
// A process's recorded peak includes that of the process it was forked from, so a large benchmark cannot measure its
// children directly; started from this small program, a child's peak is its own (give or take this program's 1-2 MiB).
// The exit status is the program's; a program ended by a signal ends this one by the same signal.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: peak_of PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 2;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("peak-bytes %lld cpu-seconds %.6f\n", static_cast<long long>(usage.ru_maxrss) * 1024, cpu);
    std::fflush(stdout);
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        std::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
