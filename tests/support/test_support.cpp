/*
 * Provides the test programs' temporary folders, output capture and a lexing session that turns
 * tokens into short strings. Capture points file descriptor 1 or 2 at a binary file in its own
 * TempDir until text() points it back and reads the file. LexSession writes the source as main.src
 * in its folder, and on destruction it expects that nothing reached standard output or standard
 * error. lex() predefines names, opens the file, and rest() describes each sc_next_token result
 * until end of input.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tplex::test {

TempDir::TempDir(const std::string &under) {
    const fs::path base = under.empty() ? fs::temp_directory_path() : fs::absolute(under);
    std::random_device random;
    // create_directory returns false when the name already exists, so another random name is
    // tried.
    do path = (base / ("tplex-test-" + std::to_string(random()))).string();
    while (!fs::create_directory(path));
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
    const fs::path full = fs::path(path) / name;
    fs::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return full.string();
}

// Into a binary temporary file: the text as written, without text mode's CRs.
Capture::Capture(int fd)
    : fd_(fd), saved_(dup(fd)), file_(std::fopen((dir_.path + "/out").c_str(), "w+b")) {
    // Flushing first keeps text the stream already buffered going to the old target rather than
    // into the capture.
    std::fflush(fd == 1 ? stdout : stderr);
    dup2(fileno(file_), fd);
}

std::string Capture::text() {
    // A second call, such as the destructor's, returns what the first one read.
    if (file_ == nullptr) return captured_;
    std::fflush(fd_ == 1 ? stdout : stderr);
    // The descriptor is restored before the file is read, so what follows goes to the real target
    // again.
    dup2(saved_, fd_), close(saved_), std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) captured_ += static_cast<char>(c);
    std::fclose(file_), file_ = nullptr;
    return captured_;
}

LexSession::~LexSession() {
    sg_closesources(), lex_free();
    // This check runs after the library is shut down, so anything printed while shutting down also
    // counts.
    EXPECT_EQ(out.text() + errors.text(), "") << "printed by the library in a session";
}

std::string err(status_code code) {
    char buf[32];
    // The bits are printed as unsigned hex, so a code of -1 gives "err:ffffffff".
    std::snprintf(buf, sizeof buf, "err:%08x", static_cast<unsigned>(code));
    return buf;
}

std::string describe(status_code result) {
    if (result < 0) return err(result);
    token_record *t = nullptr;
    sc_lex_setup(&t, nullptr, nullptr, nullptr, nullptr);
    const std::string v = std::to_string(t->value), text = t->text;
    switch (t->kind) {  // clang-format off
        case tk_number: return "n:" + v + ":" + text;
        case tk_operator: return "op:" + v;
        case tk_end_of_input: return "eof";
        case tk_reserved_word: return "rw:" + v;
        case tk_hash_definition: return "def:" + text + ":" + v;
        case tk_string: return "s:" + text;
        case tk_new_identifier: return "id:" + text;
        case tk_pdf_string: return "pdf:" + text;
        case tk_char: return "ch:" + text;
        default: return "k" + std::to_string(t->kind) + ":" + v + ":" + text;
    }  // clang-format on
}

std::string rest() {
    std::string out;
    // The 20000-call cap stops the loop when the lexer never returns end of input.
    for (status_code r = 0, calls = 0; r != tk_end_of_input && calls < 20000; ++calls)
        out += (out.empty() ? "" : " ") + describe(r = sc_next_token());
    return out;
}

std::string lex(const std::string &text, std::vector<std::string> defines) {
    LexSession s;
    std::vector<char *> names;
    // The pointers point into this function's own copies of the names, which outlive the init
    // call.
    for (std::string &n : defines) names.push_back(n.data());
    const status_code r = sc_lex_init_defines(names.data(), static_cast<int32_t>(names.size()));
    return (r != 0 ? "defines: " + err(r) + " " : "") +
           (s.open(text) == 1 ? rest() : "open failed");
}

}  // namespace tplex::test
