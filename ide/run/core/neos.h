/*
** Submitting the active model to the NEOS server: the checks before a
** submission (compile, restricted words), the stored user name and
** password, the authorisation request, the job text and the line protocol
** of the server, whose output is streamed to the run pane.
**
** The frame command that starts a submission is kept disabled by the
** update rules, and no menu, toolbar or accelerator carries it.
**
** Threads: the dialog and its confirmation boxes run on the GUI thread;
** NeosSubmission::run runs on a worker and reaches the windows only
** through NeosSink (the window layer marshals each call to the GUI thread).
** cancel() may be called from any thread: the blocking socket call fails
** and the submission ends through its failure handling.
**
** Linux forms: the user name and the password are kept in the settings
** key "Software\Vantor Tarnel\NEOS", the file "<config>/Vantor Tarnel/NEOS"
** of mode 0600 (no keyring service here), value "NEOSData" (the user name,
** then the password, archived strings). The same key holds the addresses:
** "Server" (host), "ServerPort", "AuthorisationURL", "RegistrationURL".
** The authorisation request is an HTTP POST whose body carries the
** credentials (never the query).
*/
#ifndef QEN_RUN_NEOS_H
#define QEN_RUN_NEOS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qen {

/* The fixed values and the configured addresses of a submission. */
struct NeosSettings {
  std::string host;        /* the NEOS server; empty: not configured */
  int port = 3333;
  std::string clientName = "TARNELQEN_USER";
  std::string category = "MILP";
  std::string solver = "TARNEL-VORLA";
  std::string authUrl;     /* "http://host[:port]/neos/request.pl" */
  std::string registerUrl; /* "http://host[:port]/neos/register.pl" */

  static const char *const kKey; /* "Software\Vantor Tarnel\NEOS" */
  /* The addresses from the key's file (defaults where a value is missing). */
  static NeosSettings load(const std::string &keyFile);
};

/* The stored user name and password. */
struct NeosCredentials {
  std::string user, password;
  /* the archived form: the user name, then the password */
  std::vector<unsigned char> encode() const;
  static bool decode(const std::vector<unsigned char> &bytes, NeosCredentials *out);
  /* reads "NEOSData" of the key file; false (both empty) when there is none */
  static bool load(const std::string &keyFile, NeosCredentials *out);
  /* writes "NEOSData" into the key file (mode 0600): 0 or an errno */
  int save(const std::string &keyFile) const;
};

/* The texts of the job as NEOS receives it. */
extern const char *const kNeosComment; /* "Model submitted using Tarnel-QEN" */
std::string neosJob(const std::string &model, const std::string &data, const std::string &comment);
std::string neosJobBody(const NeosSettings &s, const std::string &job);
std::string neosSubmissionRequest(const NeosSettings &s, const std::string &jobBody);
std::string neosResultsRequest(const NeosSettings &s, int jobNumber);

/* The checks of the command before the dialog. */
extern const char *const kNeosCompileFailed; /* "Compilation failed. Please check for errors." */
/* the restricted words whose letters stand in a row anywhere in the text,
   in the order "vlsystem", "vlodbc", "vletc", "vlqen", "exportprob" */
std::vector<std::string> neosRestrictedWords(const std::string &text);
/* the box that lists them */
std::string neosRestrictedBox(const std::vector<std::string> &words);

/* The command's checks after its compile, in order: the compile box when
   the compiled model file is missing, the compile gave any message
   (warnings too) or failed; the restricted-words box when the editor's
   text holds one of them. Empty: the submission may go on. */
std::string neosCommandCheck(const std::string &compiledModel, size_t compilerMessages, bool compileFailed,
                             const std::string &editorText);

/* The dialog's confirmation boxes (Yes and No), in order. */
extern const char *const kNeosConfirmPrivacy;
extern const char *const kNeosConfirmPlainText;
/* A data file must be named "model.dat" (without regard to case). */
bool neosDataFileNameOk(const std::string &path);
extern const char *const kNeosDataFileName; /* the box of another name */

/* What a submission asks of the windows. */
class NeosSink {
public:
  virtual ~NeosSink() = default;
  /* a message box; kind 2 error, 1 warning, 0 information */
  virtual void box(const std::string &text, int kind) = 0;
  /* a line of the info pane's "Build" list */
  virtual void buildMessage(const std::string &line) = 0;
  /* a line (without its end) for the run pane's output with an output style */
  virtual void output(const std::string &text, int style) = 0;
  /* the frame's output buffer is flushed */
  virtual void flush() = 0;
  /* idle 1, executing 0, NEOS busy 0 */
  virtual void resetFlags() = 0;
};

/* What the dialog hands the submission. */
struct NeosRequest {
  std::string modelPath, user, password, dataPath;
};

/* One submission: reading the files, the authorisation, the job, its
   results. */
class NeosSubmission {
public:
  static constexpr size_t kFileLimit = 1048576;

  NeosSubmission(NeosSettings settings, NeosSink &sink);

  /* steps of the worker: the model text (a refused read ends the
     submission), the data file, the authorisation, the job and, when the
     job got a number, its results; the flags are reset at every end */
  void run(const NeosRequest &request);
  /* ends the blocking socket call of a running exchange */
  void cancel();

  /* the reader: the whole file (below kFileLimit bytes) into *text, or a
     box and false */
  bool readTextFile(const std::string &path, std::string *text);
  /* the authorisation: the server's reply body, or false with *error (the
     client's failure, at most 254 characters) */
  bool authorise(const NeosRequest &r, size_t jobSize, std::string *reply, std::string *error);
  /* submits the job; the job number after it (0 when none) */
  int beginJob(const std::string &model, const std::string &data, const std::string &comment);
  void getResults(int jobNumber);

  int jobNumber() const { return jobNumber_; }
  int phase() const { return phase_; }
  int outputStyle() const { return style_; }
  /* the clock of the authorisation's "time" (seconds since 1970) */
  std::function<uint32_t()> now;

private:
  enum class Exchange { Ok, NoSocket, NoConnection, Broken };
  Exchange exchange(const std::string &request, int *first, int *second);
  void handleLine(const std::string &line);
  int connectTo(const std::string &host, int port);
  void setSocket(int fd);

  NeosSettings s_;
  NeosSink &sink_;
  int phase_ = 0;
  bool comments_ = false;
  int jobNumber_ = 0;
  int style_ = 10;
  std::mutex fdLock_;
  int fd_ = -1;
  std::atomic<bool> cancelled_{false};
};

/* Percent-encoding of a form value (RFC 3986 unreserved characters stay). */
std::string percentEncode(const std::string &s);

} // namespace qen

#endif
