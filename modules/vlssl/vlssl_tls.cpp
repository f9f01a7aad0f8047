/*
 * TLS contexts and sessions over OpenSSL. A server context takes its
 * certificate chain and key from the settings "server_cert" and
 * "server_key" (and, when client certificates are required, the trusted
 * issuers from "server_ca"); client sessions verify the server against
 * "client_ca" (else the system's store) and its host name is left to the
 * caller. Sockets are switched to non-blocking mode and every handshake,
 * read and write waits with poll() until its deadline (calendar seconds,
 * 0 or less: no limit).
 */
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "vlssl.h"

#define SRV_MAGIC 0x53525631u
#define SES_MAGIC 0x53455331u

struct vlssl_server {
    uint32_t magic;
    SSL_CTX *ctx;
};

struct vlssl_session {
    uint32_t magic;
    SSL *ssl;
    int fd;
    std::string err;
};

static void put_err(char *err, int size, const std::string &text)
{
    if (err && size > 0)
        snprintf(err, (size_t)size, "%s", text.c_str());
}

static std::string ssl_errors(const char *what)
{
    std::string s = what;
    unsigned long e;
    char buf[256];
    while ((e = ERR_get_error()) != 0) {
        ERR_error_string_n(e, buf, sizeof buf);
        s += std::string(s.empty() ? "" : ": ") + buf;
    }
    return s;
}

void *vlssl_newserver(TRNMcontext *, int cltauth, char *err, int size)
{
    std::string cert = vlssl_setting("server_cert"), key = vlssl_setting("server_key");
    if (cert.empty() || key.empty()) {
        put_err(err, size, "no server_cert or server_key in the settings");
        return nullptr;
    }
    SSL_CTX *c = SSL_CTX_new(TLS_server_method());
    if (!c) {
        put_err(err, size, ssl_errors("cannot create a context"));
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate_chain_file(c, cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(c, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(c) != 1) {
        put_err(err, size, ssl_errors("server certificate or key"));
        SSL_CTX_free(c);
        return nullptr;
    }
    if (cltauth) {
        std::string ca = vlssl_setting("server_ca");
        if (ca.empty() || SSL_CTX_load_verify_locations(c, ca.c_str(), nullptr) != 1) {
            put_err(err, size, ssl_errors("no server_ca for client certificates"));
            SSL_CTX_free(c);
            return nullptr;
        }
        SSL_CTX_set_verify(c, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    vlssl_server *s = new vlssl_server;
    s->magic = SRV_MAGIC;
    s->ctx = c;
    return s;
}

/* The wait until the deadline's whole second begins, in milliseconds (-1
 * for none), so that a handshake or transfer ends at its deadline rather
 * than up to a second after it. */
static int wait_ms(int64_t deadline)
{
    if (deadline <= 0)
        return -1;
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    int64_t left = deadline * 1000 - ((int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000);
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : (int)left;
}

/* Waits for what the last call of OpenSSL asked for: 1 go on, 0 stop. */
static int wait_io(vlssl_session *s, int rc, int64_t deadline)
{
    int e = SSL_get_error(s->ssl, rc);
    short ev = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (!ev) {
        s->err = ssl_errors(e == SSL_ERROR_ZERO_RETURN ? "closed" : e == SSL_ERROR_SYSCALL
                                                                       ? strerror(errno)
                                                                       : "TLS error");
        return 0;
    }
    struct pollfd p = {s->fd, ev, 0};
    int r;
    while ((r = poll(&p, 1, wait_ms(deadline))) < 0 && errno == EINTR) {
    }
    if (r <= 0) {
        s->err = r == 0 ? "time-out" : strerror(errno);
        return 0;
    }
    return 1;
}

static vlssl_session *new_session(SSL_CTX *ctx, int sock)
{
    SSL *ssl = SSL_new(ctx);
    if (!ssl)
        return nullptr;
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(ssl, sock);
    vlssl_session *s = new vlssl_session;
    s->magic = SES_MAGIC;
    s->ssl = ssl;
    s->fd = sock;
    return s;
}

static void free_session(vlssl_session *s, bool closefd)
{
    SSL_free(s->ssl);
    if (closefd)
        close(s->fd);
    s->magic = 0;
    delete s;
}

void *vlssl_accept(void *srv, int sock, char *err, int size, int64_t deadline)
{
    vlssl_server *v = (vlssl_server *)srv;
    if (!v || v->magic != SRV_MAGIC) {
        put_err(err, size, "no server context");
        return nullptr;
    }
    vlssl_session *s = new_session(v->ctx, sock);
    if (!s) {
        put_err(err, size, ssl_errors("cannot create a session"));
        return nullptr;
    }
    int rc;
    while ((rc = SSL_accept(s->ssl)) != 1)
        if (!wait_io(s, rc, deadline)) {
            put_err(err, size, s->err);
            free_session(s, false);
            return nullptr;
        }
    return s;
}

void *vlssl_connect(TRNMcontext *, int sock, char *err, int size, int64_t deadline)
{
    static SSL_CTX *client;
    static std::once_flag once;
    std::call_once(once, [] {
        client = SSL_CTX_new(TLS_client_method());
        if (!client)
            return;
        SSL_CTX_set_min_proto_version(client, TLS1_2_VERSION);
        std::string ca = vlssl_setting("client_ca");
        if (ca.empty())
            SSL_CTX_set_default_verify_paths(client);
        else
            SSL_CTX_load_verify_locations(client, ca.c_str(), nullptr);
        SSL_CTX_set_verify(client, SSL_VERIFY_PEER, nullptr);
    });
    vlssl_session *s = client ? new_session(client, sock) : nullptr;
    if (!s) {
        put_err(err, size, ssl_errors("cannot create a session"));
        return nullptr;
    }
    int rc;
    while ((rc = SSL_connect(s->ssl)) != 1)
        if (!wait_io(s, rc, deadline)) {
            put_err(err, size, s->err);
            free_session(s, false);
            return nullptr;
        }
    return s;
}

const char *vlssl_cipher(void *session)
{
    vlssl_session *s = (vlssl_session *)session;
    return s && s->magic == SES_MAGIC ? SSL_get_cipher_name(s->ssl) : "";
}

void vlssl_free(void *obj)
{
    if (!obj)
        return;
    uint32_t magic = *(uint32_t *)obj;
    if (magic == SRV_MAGIC) {
        vlssl_server *v = (vlssl_server *)obj;
        SSL_CTX_free(v->ctx);
        v->magic = 0;
        delete v;
    } else if (magic == SES_MAGIC) {
        vlssl_session *s = (vlssl_session *)obj;
        SSL_shutdown(s->ssl);
        free_session(s, true);
    }
}

int vlssl_socket(void *session)
{
    vlssl_session *s = (vlssl_session *)session;
    return s && s->magic == SES_MAGIC ? s->fd : -1;
}

const char *vlssl_errtext(void *session)
{
    vlssl_session *s = (vlssl_session *)session;
    return s && s->magic == SES_MAGIC ? s->err.c_str() : "";
}

void vlssl_cleanup(void *, int)
{
    ERR_clear_error();
}

int vlssl_write(void *session, void *data, int len, int64_t deadline)
{
    vlssl_session *s = (vlssl_session *)session;
    if (!s || s->magic != SES_MAGIC || len <= 0)
        return len == 0 ? 0 : -1;
    int rc;
    while ((rc = SSL_write(s->ssl, data, len)) <= 0)
        if (!wait_io(s, rc, deadline))
            return -1;
    return rc;
}

int vlssl_read(void *session, void *buf, int size, int64_t deadline)
{
    vlssl_session *s = (vlssl_session *)session;
    if (!s || s->magic != SES_MAGIC)
        return -1;
    int rc;
    while ((rc = SSL_read(s->ssl, buf, size)) <= 0) {
        if (SSL_get_error(s->ssl, rc) == SSL_ERROR_ZERO_RETURN)
            return 0;
        if (!wait_io(s, rc, deadline))
            return -1;
    }
    return rc;
}
