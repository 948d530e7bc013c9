/* pty_run [TEXT KEYS]... -- PROGRAM [ARG]...: runs PROGRAM on a pseudo-terminal
 * of its own; each time TEXT has come once more, sends KEYS. Prints all the
 * program wrote, then "[pty_run: exit N, mode kept]" ("signal N", "mode
 * changed": the terminal's mode after the program, against before it).
 * Waits only on what the program prints: a program that hangs hangs this. */
#define _XOPEN_SOURCE 600
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

static char seen[1 << 16];
static size_t seen_len;

/* Reads what the program wrote until `text` stands after *from; 0 at the end. */
static int wait_for(int pty, const char *text, size_t *from) {
    for (;;) {
        seen[seen_len] = '\0';
        const char *at = strstr(seen + *from, text);
        if (at != NULL) return *from = (size_t)(at - seen) + strlen(text), 1;
        ssize_t n = read(pty, seen + seen_len, sizeof seen - 1 - seen_len);
        if (n <= 0) return 0;
        seen_len += (size_t)n;
    }
}

/* On the terminal: the program in a child, then its status and the mode. */
static int run_child(const char *slave, char **argv) {
    struct termios before, after;
    int fd = open(slave, O_RDWR);
    if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) < 0 || tcgetattr(fd, &before) != 0) return 2;
    dup2(fd, 0), dup2(fd, 1), dup2(fd, 2);
    signal(SIGINT, SIG_IGN), signal(SIGQUIT, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGINT, SIG_DFL), signal(SIGQUIT, SIG_DFL);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || tcgetattr(0, &after) != 0) return 2;
    const int kept = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                     before.c_lflag == after.c_lflag && !memcmp(before.c_cc, after.c_cc, NCCS);
    printf("\n[pty_run: %s %d, mode %s]\n", WIFSIGNALED(status) ? "signal" : "exit",
           WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status), kept ? "kept" : "changed");
    fflush(stdout);
    // Closing the terminal now could drop that line before it is read (the
    // reader takes the close first): the line feed that acknowledges it.
    char ack;
    return read(0, &ack, 1) == 1 ? 0 : 2;
}

int main(int argc, char **argv) {
    int steps = 1, pty = posix_openpt(O_RDWR | O_NOCTTY);
    while (steps + 1 < argc && strcmp(argv[steps], "--") != 0) steps += 2;
    if (steps + 1 >= argc) return 2;
    if (pty < 0 || grantpt(pty) != 0 || unlockpt(pty) != 0)
        return perror("pty_run: no pseudo-terminal (is devpts mounted on /dev/pts?)"), 2;
    const char *slave = ptsname(pty);
    pid_t child = fork();
    if (child == 0) {
        close(pty);
        setsid();
        _exit(run_child(slave, argv + steps + 1));
    }
    size_t from = 0;
    int ok = child > 0;
    for (int i = 1; ok && i < steps; i += 2)
        ok = wait_for(pty, argv[i], &from) && write(pty, argv[i + 1], strlen(argv[i + 1])) >= 0;
    ok = ok && wait_for(pty, "[pty_run: ", &from) && wait_for(pty, "]", &from) &&
         write(pty, "\n", 1) == 1;
    fwrite(seen, 1, seen_len, stdout);
    int status = 1;
    if (child > 0) waitpid(child, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
