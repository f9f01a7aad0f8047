/*
** The NEOS submission against stand-ins started by the tests on the
** loopback address: an HTTP server for the authorisation endpoint and a
** server of the NEOS line protocol. Checked: the authorisation request
** (a POST whose body carries the credentials), the job text, the phases
** and the streamed output with its styles, the failures (a refused
** authorisation, a model or data file that cannot be read, a short reply,
** no server, a cancelled exchange), the stored credentials (a file of mode
** 0600 in the settings directory), the restricted words, and the command
** that stays disabled.
*/
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "commands.h"
#include "neos.h"
#include "settings.h"

using namespace qen;

namespace {

// A file that cannot be opened reads as an empty string, with no failure reported here.
std::string slurpFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is destroyed at the end of the statement, so the text is flushed and the
// file closed before the caller goes on. An existing file is replaced, which the failure cases use
// to grow the model.
void spitFile(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A directory of its own for each test, removed with its contents in the destructor. mkdtemp
// writes the unique name into the template, which is why it is a local array and not a literal.
struct Scratch {
  std::string dir;
  Scratch() {
    char t[] = "/tmp/qen_neos_XXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() {
    std::string cmd = "rm -rf '" + dir + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const std::string &n) const { return dir + "/" + n; }
};

/* Reads from fd until the connection ends or until stop says enough. */
std::string readUntil(int fd, const std::function<bool(const std::string &)> &stop) {
  std::string got;
  char buf[4096];
  // stop is asked before the first recv as well, with an empty string, so it must cope with a text
  // that has only partly arrived.
  while (!stop(got)) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    // 0 is the peer's orderly end and a negative value an error; either way the caller gets what
    // came so far.
    if (n <= 0) break;
    got.append(buf, (size_t)n);
  }
  return got;
}

/* A server on 127.0.0.1 that answers each connection through a handler
   (the request read by it, the reply returned), at most `limit`
   connections; it stops by itself when destroyed. */
class StandIn {
public:
  using Handler = std::function<std::string(int fd, std::string *request)>;
  // The port is left 0, so the kernel picks a free one and getsockname reads it back into port.
  // listen comes before the thread starts: a client may connect as soon as the constructor
  // returns, even if accept is not yet waiting.
  explicit StandIn(Handler h, int limit = 4) : handler_(std::move(h)), limit_(limit) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(listen_, (sockaddr *)&a, sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(listen_, (sockaddr *)&a, &len);
    port = ntohs(a.sin_port);
    EXPECT_EQ(listen(listen_, 4), 0);
    thread_ = std::thread([this] {
      for (int i = 0; i < limit_; i++) {
        int fd = accept(listen_, nullptr, nullptr);
        if (fd < 0) return;
        std::string request;
        std::string reply = handler_(fd, &request);
        {
          // The request is stored before the reply goes out. A client that has seen the reply can
          // therefore count on finding its request in requests(), and the tests read the list
          // right after run without waiting.
          std::lock_guard<std::mutex> g(lock_);
          requests_.push_back(request);
        }
        // A client that has already gone, as after a cancel, would raise SIGPIPE and end the whole
        // test program; with MSG_NOSIGNAL send just returns an error.
        send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(fd);
      }
    });
  }
  ~StandIn() {
    // On Linux closing a socket does not wake a thread blocked in accept on it; the shutdown does.
    // accept then fails, the loop returns and join can finish. A handler still running is waited
    // for, so it must be able to end by itself.
    shutdown(listen_, SHUT_RDWR);
    close(listen_);
    thread_.join();
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
  }
  int port = 0;

private:
  Handler handler_;
  int limit_;
  int listen_ = -1;
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

/* The authorisation endpoint: an HTTP server that answers with body. */
StandIn::Handler httpReply(const std::string &body) {
  // body is captured by value because the handler runs on the server's thread after this function
  // has returned.
  return [body](int fd, std::string *request) {
    *request = readUntil(fd, [](const std::string &got) {
      size_t end = got.find("\r\n\r\n");
      if (end == std::string::npos) return false;
      size_t cl = got.find("Content-Length: ");
      // 16 is the length of "Content-Length: ". Without that header the request counts as complete
      // at its blank line. The length is needed because the client keeps the connection open for
      // the reply, so waiting for its end would block both sides.
      size_t n = cl == std::string::npos ? 0 : strtoul(got.c_str() + cl + 16, nullptr, 10);
      return got.size() >= end + 4 + n;
    });
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  };
}

/* The NEOS server: reads a request of the line protocol whole and gives
   the reply of its kind. */
StandIn::Handler neosServer(const std::string &jobReply, const std::string &resultsReply) {
  return [=](int fd, std::string *request) {
    *request = readUntil(fd, [](const std::string &got) {
      // The first line names the user, the second holds the command. A job is complete when the
      // announced number of bytes follows the second line: for "TARNELQEN_USER\nbegin job 3\nabc"
      // the line ends are at 14 and 26, so 27 + 3 = 30 bytes are awaited. Any other command is
      // complete at its second line end.
      size_t l1 = got.find('\n');
      if (l1 == std::string::npos) return false;
      size_t l2 = got.find('\n', l1 + 1);
      if (l2 == std::string::npos) return false;
      std::string second = got.substr(l1 + 1, l2 - l1 - 1);
      if (second.rfind("begin job ", 0) == 0)
        return got.size() >= l2 + 1 + strtoul(second.c_str() + 10, nullptr, 10);
      return true;
    });
    // The leading line feed ties the match to the start of a line; a results request has no such
    // line and gets the other reply.
    return request->find("\nbegin job ") != std::string::npos ? jobReply : resultsReply;
  };
}

// Boxes and output lines are kept as "number:text", so one comparison checks the kind or style
// together with the wording. Assigning a fresh RecordingSink clears everything between two runs of
// one test.
struct RecordingSink : NeosSink {
  std::vector<std::string> boxes, build, out;
  int flushes = 0, resets = 0;
  void box(const std::string &t, int kind) override { boxes.push_back(std::to_string(kind) + ":" + t); }
  void buildMessage(const std::string &l) override { build.push_back(l); }
  void output(const std::string &t, int style) override { out.push_back(std::to_string(style) + ":" + t); }
  void flush() override { flushes++; }
  void resetFlags() override { resets++; }
};

// The second line is the job number that the results request must repeat. The lines in angle
// brackets steer the client and must not show up in the output.
const char *const kJobReply =
    "7\n4242\nJob 4242 submitted\n<CLEAR_SCREEN>\n\tExecuting algorithm...\n<END_STANDARD_OUT>\ndone\n";
// Only the part after the output heading is expected in the sink, beginning with its blank line.
// The comment section and the ">exec model" line are left out, and the line after ">exec model"
// gets style 12 instead of 11.
const char *const kResultsReply =
    "0\n0\n\n%% YOUR COMMENTS %%\na comment line\n\n%% TARNEL OUTPUT %%%%\n\nx = 3\n"
    ">exec model\nSolution:\tok\nReturned value: 0\nlast\n";

// Each test starts with a small valid model, no data file and an empty sink, and changes only what
// it is about.
struct Submission : ::testing::Test {
  Scratch tmp;
  RecordingSink sink;
  NeosSettings settings;
  NeosRequest request;
  void SetUp() override {
    request.modelPath = tmp.path("model.vrl");
    spitFile(request.modelPath, "model m\n  writeln(1)\nend-model");
    // Blank, &, =, ? and % all have a meaning in a form body or a URL, so a missing escape would
    // change the body the first test compares.
    request.user = "ann b&c";
    request.password = "p=w d?&%";
    settings.host = "127.0.0.1";
  }
  void use(StandIn &auth, StandIn *neos) {
    settings.authUrl = "http://127.0.0.1:" + std::to_string(auth.port) + "/neos/request.pl";
    settings.port = neos ? neos->port : 1;
  }
};

TEST_F(Submission, AuthorisesPostsTheJobAndStreamsBothPhases) {
  StandIn auth(httpReply("OK authorised"), 1);
  // Two connections: the job and the results request each open their own.
  StandIn neos(neosServer(kJobReply, kResultsReply), 2);
  use(auth, &neos);
  request.dataPath = tmp.path("model.dat");
  spitFile(request.dataPath, "A: 3");
  NeosSubmission s(settings, sink);
  // The clock is fixed so that the time field of the body can be compared exactly.
  s.now = [] { return 1700000000u; };
  s.run(request);

  /* the authorisation: a POST with the credentials in its body only */
  ASSERT_EQ(auth.requests().size(), 1u);
  const std::string http = auth.requests()[0];
  EXPECT_EQ(http.rfind("POST /neos/request.pl HTTP/1.0\r\n", 0), 0u) << http;
  EXPECT_NE(http.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(http.find("Cache-Control: no-cache\r\n"), std::string::npos);
  const std::string model = slurpFile(request.modelPath);
  // jobsize is the model's bytes plus the data's, without the section lines around them: the model
  // has 30 bytes and "A: 3" has 4, giving 34.
  const std::string body = "user=ann%20b%26c&password=p%3Dw%20d%3F%26%25&jobsize=" +
                           std::to_string(model.size() + 4) + "&time=1700000000";
  EXPECT_EQ(http.substr(http.find("\r\n\r\n") + 4), body);
  // No question mark in the request line: the credentials are not in the address.
  EXPECT_EQ(http.substr(0, http.find("\r\n")).find('?'), std::string::npos);

  /* the job and the results request */
  ASSERT_EQ(neos.requests().size(), 2u);
  const std::string job = "BEGIN.VORLA\n" + model + "\nEND.VORLA\nBEGIN.DAT\nA: 3\nEND.DAT\nBEGIN.COMMENT\n"
                          "Model submitted using Tarnel-QEN\nEND.COMMENT";
  const std::string jobBody = "TYPE MILP\nSOLVER TARNEL-VORLA\n\n\n" + job;
  // The announced length covers the whole body, so it is the job's size plus the 32 bytes of the
  // TYPE and SOLVER lines and the blank lines after them.
  EXPECT_EQ(neos.requests()[0], "TARNELQEN_USER\nbegin job " + std::to_string(jobBody.size()) + "\n" + jobBody);
  EXPECT_EQ(neos.requests()[1], "TARNELQEN_USER\nget results 4242\n");
  EXPECT_EQ(s.jobNumber(), 4242);

  /* phase 0 into the build list and the output; phase 1 by its sections */
  EXPECT_EQ(sink.build, (std::vector<std::string>{"Job 4242 submitted", "\tExecuting algorithm...",
                                                  "Tarnel-QEN: Please wait for results...", "done"}));
  EXPECT_EQ(sink.out, (std::vector<std::string>{"10:Job 4242 submitted", "10: Executing algorithm...",
                                                   "10:done", "11:", "11:x = 3", "12:Solution: ok",
                                                   "11:Returned value: 0", "11:last"}));
  EXPECT_TRUE(sink.boxes.empty()) << sink.boxes[0];
  EXPECT_EQ(sink.resets, 1);
  // A lower bound only; the exact number of flushes is not fixed.
  EXPECT_GE(sink.flushes, 5);
}

TEST_F(Submission, EmptyDataPathSendsAnEmptyDataSection) {
  StandIn auth(httpReply("OK"), 1);
  StandIn neos(neosServer("1\n", ""), 1); /* a reply of one line: no job number */
  use(auth, &neos);
  NeosSubmission s(settings, sink);
  s.run(request);
  ASSERT_EQ(neos.requests().size(), 1u);
  // The data section keeps a line of its own even when empty, hence the two line feeds in a row.
  EXPECT_NE(neos.requests()[0].find("\nEND.VORLA\nBEGIN.DAT\n\nEND.DAT\n"), std::string::npos);
  EXPECT_EQ(s.jobNumber(), 0); /* and no results request */
  EXPECT_EQ(sink.resets, 1);
}

TEST_F(Submission, FailuresEndTheSubmissionWithTheirBox) {
  const std::string refused =
      "2:Pellar server response:\n\nNOT OK\nPlease ensure username is registered and that username and "
      "password match.";
  struct Case {
    const char *what;
    std::string authReply;
    std::function<void(NeosRequest &, const Scratch &)> prepare;
    std::vector<std::string> boxes;
    // 0 for the file errors: the model and data files are checked before the credentials are sent
    // anywhere.
    size_t authRequests;
  };
  // The cases share one directory and their order matters: the missing data file must come before
  // the two cases that create model.dat.
  const Case cases[] = {
      {"a refused authorisation", "NOT OK", [](NeosRequest &, const Scratch &) {}, {refused}, 1},
      {"OK later in the reply", " OK", [](NeosRequest &, const Scratch &) {},
       {"2:Pellar server response:\n\n OK\nPlease ensure username is registered and that username and "
        "password match."}, 1},
      {"no model file", "OK", [](NeosRequest &r, const Scratch &t) { r.modelPath = t.path("none.vrl"); },
       {"2:Could not open file."}, 0},
      {"a model of 1,048,576 bytes", "OK",
       [](NeosRequest &r, const Scratch &) { spitFile(r.modelPath, std::string(1048576, 'x')); },
       {"2:File size exceeds 1,048,575 bytes. Disallowed."}, 0},
      {"a missing data file", "OK", [](NeosRequest &r, const Scratch &t) { r.dataPath = t.path("model.dat"); },
       {"2:Invalid submission.\n\nError reading data file. File may be missing."}, 0},
      {"a data file too large", "OK",
       [](NeosRequest &r, const Scratch &t) {
         r.dataPath = t.path("model.dat");
         // One byte over the data limit of 1,048,576, so the data check's own box appears.
         spitFile(r.dataPath, std::string(1048577, 'd'));
       },
       {"2:Invalid submission.\n\nData file is too large (Limit is 1,048,576 bytes)."}, 0},
      {"a data file the reader refuses", "OK",
       [](NeosRequest &r, const Scratch &t) {
         r.dataPath = t.path("model.dat");
         // Exactly 1,048,576 bytes pass the data check but exceed the file reader's limit by one,
         // so the reader's box appears instead.
         spitFile(r.dataPath, std::string(1048576, 'd'));
       },
       {"2:File size exceeds 1,048,575 bytes. Disallowed."}, 0},
  };
  for (const Case &c : cases) {
    StandIn auth(httpReply(c.authReply), 1);
    StandIn neos(neosServer(kJobReply, kResultsReply), 2);
    use(auth, &neos);
    sink = RecordingSink();
    NeosRequest r = request;
    // Written anew each round, since the oversized case leaves its large model behind and the
    // later cases would then fail on the model instead of the data.
    spitFile(r.modelPath, "model m\nend-model");
    c.prepare(r, tmp);
    NeosSubmission s(settings, sink);
    s.run(r);
    EXPECT_EQ(sink.boxes, c.boxes) << c.what;
    EXPECT_EQ(sink.resets, 1) << c.what;
    EXPECT_EQ(auth.requests().size(), c.authRequests) << c.what;
    EXPECT_TRUE(neos.requests().empty()) << c.what;
    EXPECT_TRUE(sink.out.empty()) << c.what;
  }
}

/* A server line without an end comes in pieces, whole. */
TEST_F(Submission, AnEndlessLineComesInPieces) {
  StandIn auth(httpReply("OK"), 1);
  const std::string big(200000, 'z');
  // The job number line holds 0 and one connection is served, so all the output comes from the
  // first phase.
  StandIn neos(neosServer("1\n0\n" + big, ""), 1);
  use(auth, &neos);
  NeosSubmission s(settings, sink);
  s.run(request);
  std::string all;
  for (const std::string &o : sink.out) {
    ASSERT_EQ(o.rfind("10:", 0), 0u);
    // 65536 characters at most, plus the 3 of the "10:" prefix. 200000 characters make three full
    // pieces (196608) and one of 3392, the four expected below.
    ASSERT_LE(o.size(), 3u + 65536u);
    all += o.substr(3);
  }
  EXPECT_EQ(all, big);
  EXPECT_EQ(sink.out.size(), 4u);
}

/* A port of the loopback address that nothing listens on. */
int closedPort() {
  // The socket is bound to get a port from the kernel but never listens, so after the close a
  // connection to that port is refused at once instead of waiting.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(bind(fd, (sockaddr *)&a, sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, (sockaddr *)&a, &len);
  close(fd);
  return ntohs(a.sin_port);
}

TEST_F(Submission, NoServerGivesTheConnectionBoxes) {
  StandIn auth(httpReply("OK"), 1);
  use(auth, nullptr);
  settings.port = closedPort();
  NeosSubmission s(settings, sink);
  s.run(request);
  // The authorisation succeeds here; the failed connection gives one box and the submission that
  // depended on it a second.
  ASSERT_EQ(sink.boxes.size(), 2u);
  EXPECT_EQ(sink.boxes[0].rfind("2:Connection to server has failed. Possible reasons.", 0), 0u);
  EXPECT_EQ(sink.boxes[1], "2:Error communicating with server during submission.");
  EXPECT_EQ(s.jobNumber(), 0);
  EXPECT_EQ(sink.resets, 1);

  /* no authorisation server: the client's error, nothing submitted */
  sink = RecordingSink();
  settings.authUrl = "http://127.0.0.1:" + std::to_string(closedPort()) + "/neos/request.pl";
  NeosSubmission s2(settings, sink);
  s2.run(request);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0], "2:Cannot connect to the authorisation server 127.0.0.1.");
  // Another scheme is turned down with a box about the address itself, not about a connection.
  settings.authUrl = "ftp://x/neos/request.pl";
  sink = RecordingSink();
  NeosSubmission s3(settings, sink);
  s3.run(request);
  ASSERT_EQ(sink.boxes.size(), 1u);
  EXPECT_EQ(sink.boxes[0].rfind("2:The authorisation address is not an http:// address", 0), 0u);
}

/* A server that never answers: cancel (the frame's Stop) ends the
   blocking read, and the exchange ends as an exception during it. */
TEST_F(Submission, CancelEndsTheWaitingExchange) {
  StandIn auth(httpReply("OK"), 1);
  // Declared before neos, whose handler refers to them: locals are destroyed in reverse order, so
  // the server's thread is joined while they still exist.
  std::atomic<bool> release{false}, connected{false};
  StandIn neos([&](int fd, std::string *request) {
    connected = true;
    *request = readUntil(fd, [&](const std::string &) { return release.load(); });
    return std::string();
  }, 1);
  use(auth, &neos);
  NeosSubmission s(settings, sink);
  std::thread worker([&] { s.run(request); });
  // Waits up to 3000 times 10 ms, 30 seconds, for the job's connection; by then the authorisation
  // is over.
  for (int i = 0; i < 3000 && !connected; i++) usleep(10000);
  // EXPECT, not ASSERT: returning early would destroy a thread that has not been joined, which
  // terminates the program.
  EXPECT_TRUE(connected.load());
  usleep(50000); /* the worker now waits for the server's reply (or still sends) */
  s.cancel();
  // The sink has no lock, so it may be read only after the worker has ended.
  worker.join();
  release = true;
  EXPECT_EQ(sink.out, (std::vector<std::string>{
                             "1:Exception encountered during communication with server. Stopped."}));
  EXPECT_EQ(s.jobNumber(), 0);
  EXPECT_EQ(sink.resets, 1);
}

TEST(NeosTexts, RequestsAndRestrictedWords) {
  NeosSettings s;
  EXPECT_EQ(neosJob("M", "D", "C"), "BEGIN.VORLA\nM\nEND.VORLA\nBEGIN.DAT\nD\nEND.DAT\nBEGIN.COMMENT\nC\nEND.COMMENT");
  EXPECT_EQ(neosJobBody(s, "J"), "TYPE MILP\nSOLVER TARNEL-VORLA\n\n\nJ");
  // The count is that of the body's bytes, 3 for "abc", and no line feed follows the body; the
  // results request does end with one.
  EXPECT_EQ(neosSubmissionRequest(s, "abc"), "TARNELQEN_USER\nbegin job 3\nabc");
  EXPECT_EQ(neosResultsRequest(s, 17), "TARNELQEN_USER\nget results 17\n");
  EXPECT_EQ(s.port, 3333);
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // A word is found behind a "!" and without quotes, but not when blanks split it. In the last
  // case the words come back in an order different from the text's, so callers must not take it
  // for the order of appearance.
  const Case cases[] = {
      {"uses \"vltrns\"", {}},
      {"!exportprob(EP_MIN,Obj)", {"exportprob"}},
      {"!exp   ortprob(EP_MIN,Obj)", {}},
      {"uses \"vlqen\", \"vlsystem\"; vletc vlodbc", {"vlsystem", "vlodbc", "vletc", "vlqen"}},
  };
  for (const Case &c : cases) EXPECT_EQ(neosRestrictedWords(c.text), c.words) << c.text;
  std::string box = neosRestrictedBox({"exportprob"});
  EXPECT_NE(box.find(":\n\nexportprob,\n\nwhich are disallowed"), std::string::npos);
  // The extension is compared without regard to case, and only the last one counts.
  EXPECT_TRUE(neosDataFileNameOk("/d/MODEL.DAT"));
  EXPECT_FALSE(neosDataFileNameOk("/d/model.dat.txt"));
  EXPECT_EQ(percentEncode("a b/~"), "a%20b%2F~");
}

TEST(NeosTexts, TheCommandsChecksComeInOrder) {
  Scratch tmp;
  const std::string bim = tmp.path("m.bim");
  spitFile(bim, "compiled");
  const std::string restricted = neosRestrictedBox({"exportprob"});
  struct Case {
    std::string bim;
    size_t messages;
    bool failed;
    std::string text, box;
  };
  // An empty box means the command may go on. The case with both a message and a restricted word
  // shows the order: the compile's result is judged first, and its box is the only one given.
  const Case cases[] = {
      {bim, 0, false, "model m\nend-model", ""},
      {tmp.path("none.bim"), 0, false, "model m\nend-model", kNeosCompileFailed},
      {bim, 1, false, "model m\nend-model", kNeosCompileFailed}, /* a warning blocks too */
      {bim, 0, true, "model m\nend-model", kNeosCompileFailed},
      {bim, 1, false, "!exportprob(EP_MIN,Obj)", kNeosCompileFailed},
      {bim, 0, false, "model m\n!exportprob(EP_MIN,Obj)\nend-model", restricted},
  };
  for (const Case &c : cases)
    EXPECT_EQ(neosCommandCheck(c.bim, c.messages, c.failed, c.text), c.box) << c.text;
}

TEST(NeosCredentialsStore, AFileOfMode0600InTheSettingsDirectory) {
  Scratch tmp;
  const char *old = getenv("XDG_CONFIG_HOME");
  // Copied at once, because the pointer from getenv may no longer hold the old value after setenv.
  std::string saved = old ? old : "";
  // Set before keyFile is asked, so that the test writes below its scratch directory and leaves
  // the user's own settings alone.
  setenv("XDG_CONFIG_HOME", tmp.dir.c_str(), 1);
  std::string file = SettingsStore::keyFile(NeosSettings::kKey);
  EXPECT_EQ(file, tmp.dir + "/Vantor Tarnel/NEOS");
  NeosCredentials c;
  EXPECT_FALSE(NeosCredentials::load(file, &c));
  NeosCredentials w{"ann", std::string(300, 'p')}; /* a long password takes the long length form */
  ASSERT_EQ(w.save(file), 0);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(NeosCredentials::load(file, &c));
  EXPECT_EQ(c.user, "ann");
  EXPECT_EQ(c.password, std::string(300, 'p'));
  /* the addresses in the same key stay when the credentials are saved */
  SettingsStore st2(file);
  ASSERT_EQ(st2.load(), LoadStatus::Ok);
  st2.setString("Server", "neos.example.test");
  st2.setDword("ServerPort", 4444);
  st2.setString("AuthorisationURL", "http://auth.example.test/neos/request.pl");
  ASSERT_EQ(st2.save(), 0);
  NeosCredentials bob{"bob", "x"};
  ASSERT_EQ(bob.save(file), 0);
  NeosSettings s = NeosSettings::load(file);
  EXPECT_EQ(s.host, "neos.example.test");
  EXPECT_EQ(s.port, 4444);
  EXPECT_EQ(s.authUrl, "http://auth.example.test/neos/request.pl");
  ASSERT_TRUE(NeosCredentials::load(file, &c));
  EXPECT_EQ(c.user, "bob");
  // A variable that was not set is removed again, since an empty value is not the same as none.
  if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

// The state builds up from step to step: nothing open, then an active model editor, then that
// editor with a model executing.
TEST(NeosCommand, StaysDisabledWhateverTheState) {
  UiState s;
  EXPECT_FALSE(updateCommand(CmdNeos, s).enabled);
  s.activePath = "/m/model.vrl";
  s.childActive = s.editorActive = true;
  EXPECT_FALSE(updateCommand(CmdNeos, s).enabled);
  s.idle = false;
  s.executing = true;
  EXPECT_FALSE(updateCommand(CmdNeos, s).enabled);
}

} // namespace
