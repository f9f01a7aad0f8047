/*
 * Runs a program and writes its processor time and peak resident size to
 * a file, for bench/micro/run. The peak of a child process counts the
 * pages of the process that forked it (the kernel carries a process's
 * peak over exec), so a child forked by the Python script never shows a
 * peak below the script's own (about 14 MB). Forked from this small
 * program instead, a child's peak is its own down to about 1 MB.
 *
 * Usage: micro_spawn RESULT_FILE PROGRAM [ARG...]
 *   The program's output goes where this one's goes. RESULT_FILE gets one
 *   line "STATUS SECONDS PEAK_KIB": the exit status (128 + the signal when
 *   it was killed), user + system seconds and ru_maxrss. This program's
 *   own status is 0 when the line was written, else 2.
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s RESULT_FILE PROGRAM [ARG...]\n", argv[0]);
        return 2;
    }
    pid_t pid = fork();
    if (pid < 0) {
        perror("micro_spawn: fork");
        return 2;
    }
    if (pid == 0) {
        execv(argv[2], argv + 2);
        perror("micro_spawn: exec");
        _exit(127);
    }
    int status;
    struct rusage u;
    if (wait4(pid, &status, 0, &u) != pid) {
        perror("micro_spawn: wait4");
        return 2;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    double cpu = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    FILE *f = fopen(argv[1], "w");
    if (!f || fprintf(f, "%d %.6f %ld\n", code, cpu, u.ru_maxrss) < 0 || fclose(f) != 0) {
        perror("micro_spawn: result file");
        return 2;
    }
    return 0;
}
