// The dispatcher: JSON-RPC 2.0 messages in, answers and notifications out,
// with the protocol's lifecycle (initialize, initialized, shutdown, exit),
// cancellation and text synchronisation. It owns no I/O: the loop that reads
// standard input hands it frames, and what it sends goes to a sink, so a test
// can run a whole session in memory.
//
// Messages are queued as they are read and handled oldest first; a
// $/cancelRequest takes its request out of the queue at once and answers it
// with request_cancelled, so a request can be cancelled until it is handled.
#ifndef TPLEX_TOOLS_LSP_SERVER_H
#define TPLEX_TOOLS_LSP_SERVER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "analysis.h"
#include "documents.h"
#include "json_rpc.h"
#include "transport.h"

namespace tplex::lsp {

// Messages read ahead of the one being handled, at most: reading stops there
// until the queue shortens, so a client that floods holds bounded memory.
constexpr std::size_t max_queued_messages = 1024;
constexpr std::size_t max_queued_bytes = 2 * max_message_size;

class Server {
public:
    using Sink = std::function<void(const std::string &body)>;
    Server(Analysis &analysis, Sink send, Sink log);

    // A frame as the decoder gave it: a fault or a body that is no message is
    // answered at once, a cancellation applied at once, anything else queued.
    void receive(const Frame &frame);
    bool has_queued() const { return !queue_.empty(); }
    bool queue_full() const {
        return queue_.size() >= max_queued_messages || queued_bytes_ >= max_queued_bytes;
    }
    // Handles the oldest queued message.
    void handle_next();
    // Publishes what the analysis finds for the documents changed since the
    // last call; run when every message read so far is handled.
    void publish();

    // exit was received: the process ends with exit_status().
    bool finished() const { return finished_; }
    // 0 once shutdown was answered, else 1 (for exit and for the end of input).
    int exit_status() const { return state_ == State::shut_down ? 0 : 1; }
    // The client's process id from initialize (0: none): the server ends
    // when that process does.
    std::int64_t client_process() const { return client_process_; }

private:
    enum class State { fresh, running, shut_down };
    struct Message {
        json id;  // null for a notification
        std::string method;
        json params;
        std::size_t size = 0;  // of its body
    };
    void take(json message, std::size_t size);
    void cancel(const json &params);
    void handle(const Message &m);
    Reply answer(const Message &m);
    void notice(const Message &m);

    Reply initialize(const json &params);
    Reply shutdown(const json &params);
    void did_open(const Fields &params);
    void did_change(const Fields &params);
    void did_save(const Fields &params);
    void did_close(const Fields &params);
    void changed(const std::string &uri);

    void reply(const json &id, const Reply &r);
    void notify(const char *method, json params);

    Analysis &analysis_;
    Sink send_, log_;
    Documents documents_;
    std::deque<Message> queue_;
    std::size_t queued_bytes_ = 0;
    std::vector<std::string> changed_;  // since the last publish, each once
    State state_ = State::fresh;
    bool finished_ = false;
    std::int64_t client_process_ = 0;
};

}  // namespace tplex::lsp

#endif
