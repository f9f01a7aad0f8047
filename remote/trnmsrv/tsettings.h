/*
 * The settings file of trnmsrv: one "name=value" line per item, the
 * items of a context prefixed by its name and a point:
 *
 *   tarnel.salt=5f3c...      salt of the context's password (hexadecimal)
 *   tarnel.key=9a0b...       the key derived from the password and the salt
 *   tarnel.command=vorla -ra command that starts an instance
 *
 * A context without a key needs no password. Passwords are never stored:
 * only the salt and the derived key, which the login checks.
 */
#ifndef VORLA_TRNMSRV_SETTINGS_H
#define VORLA_TRNMSRV_SETTINGS_H

#include <map>
#include <string>

struct tcontext {
    std::string salt, key, command;
};

typedef std::map<std::string, tcontext> tsettings;

/* 0, or -1 when the file cannot be read (missing: empty settings, 0). */
int tsettings_read(const std::string &path, tsettings *out);
/* Writes the file anew (mode 0600): 0, or -1. */
int tsettings_write(const std::string &path, const tsettings &s);
/* Sets the password of a context: a new salt and its key. */
int tsettings_setpassword(tsettings *s, const std::string &context, const std::string &password);

#endif
