/*
 * The frame of the TLS module: the init entry with its description (no
 * constants, functions or types: only services), the table for other
 * modules, and the settings file from which certificates and keys are
 * read.
 */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vlssl.h"

const TRNMnitable *vlssl_ni;

std::string vlssl_setting(const char *name)
{
    std::string path;
    const char *env = getenv("VLSSL_SETTINGS");
    if (env && *env) {
        path = env;
    } else {
        const char *xdg = getenv("XDG_CONFIG_HOME");
        const char *home = getenv("HOME");
        if (xdg && *xdg)
            path = std::string(xdg) + "/vorla/vlssl.conf";
        else if (home && *home)
            path = std::string(home) + "/.config/vorla/vlssl.conf";
        else
            return "";
    }
    FILE *f = fopen(path.c_str(), "re");
    if (!f)
        return "";
    char line[4096];
    std::string value;
    while (fgets(line, sizeof line, f)) {
        char *hash = strchr(line, '#');
        if (hash)
            *hash = 0;
        char *eq = strchr(line, '=');
        if (!eq)
            continue;
        *eq = 0;
        auto trim = [](char *s) {
            while (*s == ' ' || *s == '\t')
                s++;
            size_t n = strlen(s);
            while (n > 0 && strchr(" \t\r\n", s[n - 1]))
                s[--n] = 0;
            return std::string(s);
        };
        if (trim(line) == name)
            value = trim(eq + 1);
    }
    fclose(f);
    return value;
}

static void *table[VLSSL_TABSIZE] = {
    nullptr,
    (void *)vlssl_newserver,
    (void *)vlssl_accept,
    (void *)vlssl_cipher,
    (void *)vlssl_free,
    nullptr,
    nullptr,
    (void *)vlssl_socket,
    (void *)vlssl_errtext,
    (void *)vlssl_cleanup,
    /* 10 to 19: signatures and ciphers of compiled models (vlssl_sig.cpp) */
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    (void *)vlssl_connect,
    (void *)vlssl_write,
    (void *)vlssl_read,
};

static int chkver(int version)
{
    return version > VLSSL_VERSION ? 1 : 0;
}

static TRNMdsoserv services[] = {
    {TRNM_SRV_VERCHECK, (void *)chkver},
    {TRNM_SRV_MODTABLE, (void *)table},
};

static TRNMdsointer interf = {
    0, nullptr, 0, nullptr, 0, nullptr, (int32_t)(sizeof services / sizeof services[0]), services,
};

DSO_INIT vlssl_init(TRNMnifct nifct, int *interver, int *libver, TRNMdsointer **out)
{
    vlssl_ni = nifct;
    vlssl_sigslots(table);
    /* A peer that closes its end must not end the process while the TLS
     * library writes to the socket. */
    signal(SIGPIPE, SIG_IGN);
    *interver = TRNM_NIVERS;
    *libver = VLSSL_VERSION;
    *out = &interf;
    return 0;
}
