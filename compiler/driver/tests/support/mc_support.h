/*
 * Shared pieces of the compiler library's tests: a scratch directory, small
 * file helpers, the runtime started once for the whole binary with its
 * process-wide error stream captured by a test driver (one record per
 * hand-over, as a host's callback stream receives them), and the message
 * parse a host applies to each line.
 */
#ifndef VORLA_MC_SUPPORT_H
#define VORLA_MC_SUPPORT_H

#include <string>
#include <vector>

namespace mct {

/* A fresh directory under /tmp, removed with its files at destruction. */
struct Scratch {
    std::string dir;
    Scratch();
    ~Scratch();
    std::string path(const std::string &name) const { return dir + "/" + name; }
};

void spit(const std::string &path, const std::string &text);
/* The file's bytes; ok false when it cannot be read. */
std::string slurp(const std::string &path, bool *ok = nullptr);
bool exists(const std::string &path);

/* Starts the runtime and routes its error stream to the capture (call once
 * per process; the gtest environment below does). */
void start_capture();
void stop_capture();
/* Registers a gtest environment that starts the capture before the first
 * test and stops it after the last (once per test program); returns 0. */
int capture_for_all_tests();
/* The pieces handed to the error stream since the last clear. */
std::vector<std::string> &captured();
std::string captured_text();
void clear_captured();

/* A line parsed as a host parses compiler messages. form: 1 location with
 * a column, 2 with a line only, 3 kind and number only, 0 none. */
struct Parsed {
    int form = 0;
    char kind = 0;
    int number = 0, line = 0, column = 0;
    std::string file, text;
};
Parsed parse_message(const std::string &line);
/* Every captured piece that parses as a message. */
std::vector<Parsed> captured_messages();

} // namespace mct

#endif
