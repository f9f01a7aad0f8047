/*
 * The settings file of trnmsrv: one "name=value" line per item, the
 * items of a context prefixed by its name and a point:
 *
 *   tarnel.salt=5f3c...      salt of the context's password (hexadecimal)
 *   tarnel.key=9a0b...       the key derived from the password and the salt
 *   tarnel.command=vorla -ra command that starts an instance
 *   tarnel.rwpath=/srv/a:/b  directories its instances may also write
 *   tarnel.ropath=/srv/data  directories its instances may also read
 *
 * A context without a key needs no password. Passwords are never stored:
 * only the salt and the derived key, which the login checks. The key
 * answers the login's challenge as the password would, so the file is
 * kept from everyone else: the server reads it only when nobody but its
 * own user may read or write it, and only when no instance can reach it.
 */
#ifndef VORLA_TRNMSRV_SETTINGS_H
#define VORLA_TRNMSRV_SETTINGS_H

#include <map>
#include <string>

struct tcontext {
    std::string salt, key, command, rwpath, ropath;
};

typedef std::map<std::string, tcontext> tsettings;

/* 0, or -1 when the file cannot be read (missing: empty settings, 0). */
int tsettings_read(const std::string &path, tsettings *out);
/* The read of the serving server: as tsettings_read, and -1 with the
 * reason in *why when the file is not a regular file of this user, when
 * others may read or write it, when others may write its directory, or
 * when an instance of a context could reach it through the directories
 * the context offers (see tsettings_exposed). */
int tsettings_load(const std::string &path, tsettings *out, std::string *why);
/* Why an instance of a context could read or replace the file at path
 * through its rwpath or ropath directories; empty when none can. A
 * directory that does not exist, or that is not named by an absolute path
 * (an instance would take it from its own working directory), is a reason
 * too. */
std::string tsettings_exposed(const std::string &path, const tsettings &s);
/* Writes the file anew through the platform's safe replace: a regular
 * file (links followed) through a new file of mode 0600 in the same
 * directory that is synced and renamed over it, a FIFO or device in place.
 * 0, or -1 (the old file stays as it was). */
int tsettings_write(const std::string &path, const tsettings &s);
/* Sets the password of a context: a new salt and its key. */
int tsettings_setpassword(tsettings *s, const std::string &context, const std::string &password);

#endif
