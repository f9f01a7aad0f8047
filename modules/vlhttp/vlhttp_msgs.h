/*
 * The messages the HTTP module prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLHTTP_MSGS_H
#define VLHTTP_MSGS_H

#define HTTPMSG_I_CANNOT_CREATE "HTTP: I cannot create a pipe.\n"
#define HTTPMSG_I_CANNOT_CREATE_A "HTTP: I cannot create a new thread.\n"
#define HTTPMSG_TOO_MANY_ASYNCHRONOUS "HTTP: Too many asynchronous queries.\n"
#define HTTPMSG_INVALID_FILE_FOR "HTTP: Invalid file for query.\n"
#define HTTPMSG_QUERY_FAILED "HTTP: %.*s.\n"
#define HTTPMSG_INVALID_REQUEST_NUMBER "HTTP: Invalid request number %d.\n"
#define HTTPMSG_OUT_OF_MEMORY "HTTP: Out of memory error.\n"
#define HTTPMSG_CANNOT_ACCESS_TEMPORARY "HTTP: Cannot access temporary directory.\n"
#define HTTPMSG_INVALID_PARAMETER_FOR "HTTP: Invalid parameter for 'httprepjson'.\n"
#define HTTPMSG_WRONG_CONTROL_PARAMETER "HTTP: Wrong control parameter number.\n"
#define HTTPMSG_OPERATION_DISABLED_BY "HTTP: Operation disabled by restrictions.\n"
#define HTTPMSG_INVALID_PORT_NUMBER "HTTP: Invalid port number.\n"
#define HTTPMSG_SERVER_OPTIONS_CANNOT "HTTP: Server options cannot be changed while server is running.\n"
#define HTTPMSG_HTTP_MAXASYNC_CANNOT "HTTP: http_maxasync cannot be changed.\n"
#define HTTPMSG_INVALID_ADDRESS_FOR "HTTP: invalid address for http_listen.\n"
#define HTTPMSG_INVALID_ADDRESS_FOR_HTTPS "HTTP: invalid address for https_listen.\n"
#define HTTPMSG_CANNOT_DECODE_THE "HTTP: Cannot decode the gzip body.\n"
#define HTTPMSG_FAILED_TO_LOAD "HTTP: Failed to load `vlssl' for secure server.\n"
#define HTTPMSG_FAILED_TO_INITIALISE "HTTP: Failed to initialise SSL server (%s).\n"
#define HTTPMSG_ACCESS_TO_SERVER "HTTP: Access to server directory denied.\n"

#endif
