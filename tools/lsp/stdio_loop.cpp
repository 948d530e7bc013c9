// The server's one thread: it reads standard input, hands whole frames to
// the dispatcher and writes its messages to standard output.
//
// Standard output carries protocol messages only: the frames go to a
// duplicate of it, and standard output itself is pointed at standard error,
// so whatever else prints there (the library's own messages) cannot break
// the framing. Logs go to standard error.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "language_server.h"
#include "server.h"
#include "source_analysis.h"
#include "transport.h"

namespace tplex::lsp {
namespace {

// How long the loop waits for input before it looks whether the client's
// process still runs.
constexpr int watch_interval_ms = 500;

enum class Input { read, idle, ended };

// Reads what standard input has, waiting up to timeout_ms for it, and hands
// each whole frame to the server.
Input read_input(int timeout_ms, FrameDecoder &decoder, Server &server) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const int ready = poll(&in, 1, timeout_ms);
    if (ready == 0) return Input::idle;
    if (ready < 0) return errno == EINTR ? Input::read : Input::ended;
    char chunk[65536];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0) return errno == EINTR || errno == EAGAIN ? Input::read : Input::ended;
    if (n == 0) return Input::ended;
    decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    Frame frame;
    while (decoder.next(frame)) server.receive(frame);
    return Input::read;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool process_ended(std::int64_t pid) {
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void log_line(const std::string &line) {
    std::fprintf(stderr, "tplex lsp: %s\n", line.c_str());
}

// Everything standard input has is read before the oldest message is
// handled, so a $/cancelRequest sent after a request still finds it queued;
// the queue's bound stops the reading. With nothing queued the loop
// publishes, then waits.
int serve(int out) {
    SourceAnalysis analysis(log_line);
    std::string output_failed;  // why standard output could not be written
    Server server(
        analysis,
        [&](const std::string &body) {
            if (output_failed.empty() && !write_all(out, encode_frame(body)))
                output_failed = std::strerror(errno);
        },
        log_line);
    FrameDecoder decoder;
    bool input_open = true;
    while (!server.finished() && output_failed.empty()) {
        while (input_open && !server.queue_full()) {
            const bool waiting = !server.has_queued();
            if (waiting) server.publish();
            const Input got = read_input(waiting ? watch_interval_ms : 0, decoder, server);
            if (got == Input::ended) input_open = false;
            if (got != Input::idle) continue;
            if (!waiting) break;
            if (process_ended(server.client_process())) {
                log_line("the client's process " + std::to_string(server.client_process()) +
                         " has ended");
                return server.exit_status();
            }
        }
        if (!server.has_queued() && !input_open) break;
        if (server.has_queued()) server.handle_next();
    }
    if (output_failed.empty()) return server.exit_status();
    log_line("cannot write standard output: " + output_failed);
    return 1;
}

}  // namespace

int run_language_server(int argc, char **argv) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::printf(
                "usage: tplex lsp [--stdio]\n\n"
                "Runs the language server: the Language Server Protocol 3.17 over standard\n"
                "input and output, until the client sends exit, closes standard input or\n"
                "its process (initialize's processId) ends. Logs go to standard error.\n"
                "Exit status: 0 after shutdown, 1 without it, 2 usage error.\n\n"
                "  --stdio     accepted for the clients that pass it: standard input and\n"
                "              output are the only transport\n"
                "  -h, --help  show this help\n");
            return 0;
        }
        if (arg != "--stdio") {
            std::fprintf(stderr,
                         "tplex: unknown option '%s'\nRun 'tplex lsp --help' for its usage.\n",
                         arg.c_str());
            return 2;
        }
    }
    std::signal(SIGPIPE, SIG_IGN);  // a client gone is a failed write, not a signal
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        log_line(std::string("cannot set up standard output: ") + std::strerror(errno));
        return 1;
    }
    const int status = serve(out);
    close(out);
    return status;
}

}  // namespace tplex::lsp
