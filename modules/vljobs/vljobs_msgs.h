/*
 * The messages the jobs module (submodels, instances, events) prints: one line per text, the one place the
 * text is kept. The module prints them by these names (translated through
 * its message domain where it has one); the documentation book gives each
 * one a page and an index entry, read from this file.
 */
#ifndef VLJOBS_MSGS_H
#define VLJOBS_MSGS_H

#define JOBSMSG_OPERATION_NOT_SUPPORTED "JOBS: Operation not supported by a remote model.\n"
#define JOBSMSG_OUT_OF_MEMORY "JOBS: Out of memory error.\n"
#define JOBSMSG_SET_NOT_VALID "JOBS: Set not valid"
#define JOBSMSG_INVALID_SET_OR "JOBS: Invalid set or array"
#define JOBSMSG_INVALID_LIST "JOBS: Invalid list"
#define JOBSMSG_EVENT_CLASS_MUST "JOBS: Event class must be in range 2..65535.\n"
#define JOBSMSG_WRONG_CONTROL_PARAMETER "JOBS: Wrong control parameter number.\n"
#define JOBSMSG_INVALID_KEEPALIVE_SETTINGS "JOBS: Invalid keepalive settings.\n"
#define JOBSMSG_OPERATION_DISABLED_BY "JOBS: Operation disabled by restrictions.\n"
#define JOBSMSG_SUBMODEL_S_STILL "JOBS: Submodel(s) still running (exiting)!\n"
#define JOBSMSG_MODEL_CANNOT_BE "JOBS: Model `%s' cannot be unloaded!\n"
#define JOBSMSG_INSTANCE_STILL_CONNECTED "JOBS: Vorla instance `%p' still connected!\n"
#define JOBSMSG_INVALID_INTERNAL_STATE "JOBS: Invalid internal state!\n"
#define JOBSMSG_INSTANCE_NOT_INITIALISED "JOBS: Instance not initialised.\n"
#define JOBSMSG_INSTANCE_NOT_CONNECTED "JOBS: Instance not connected.\n"
#define JOBSMSG_INSTANCE_CANNOT_BE "JOBS: Instance cannot be disconnected.\n"
#define DISTMSG_CORRUPTED_NBMODS "DIST: corrupted nbmods (%d).\n"
#define JOBSMSG_AN_ALIAS_MUST "JOBS: an alias must be a non-empty string.\n"
#define JOBSMSG_LIST_NOT_VALID "JOBS: List not valid.\n"
#define JOBSMSG_INVALID_DATA_PROVIDED "JOBS: Invalid data provided by driver (%s)\n"
#define JOBSMSG_INSTANCE_ALREADY_CONNECTED "JOBS: Instance already connected.\n"
#define JOBSMSG_MODEL_NOT_INITIALISED "JOBS: Model not initialised.\n"
#define JOBSMSG_MODEL_NOT_RUNNING "JOBS: Model not running on a remote instance.\n"
#define JOBSMSG_NO_MODEL_LOADED "JOBS: No model loaded.\n"
#define JOBSMSG_EMPTY_FILE_NAME "JOBS: Empty file name.\n"
#define JOBSMSG_TRYING_TO_REPLACE "JOBS: Trying to replace a running model.\n"
#define JOBSMSG_DETACH_NOT_ALLOWED "JOBS: Detach not allowed when several models are loaded.\n"
#define JOBSMSG_DETACH_NOT_ALLOWED_WHEN "JOBS: Detach not allowed when files are open on a parent node.\n"
#define JOBSMSG_MEMPIPE_BLOCK_STILL "JOBS: mempipe block`%s' still open when unloading!\n"
#define JOBSMSG_OPERATION_FAILED_BECAUSE "JOBS: Operation failed because model is running.\n"
#define JOBSMSG_MODEL_DOES_NOT "JOBS: Model %d does not stop; it is left running.\n"
#define JOBSMSG_OPERATION_NOT_SUPPORTED_HERE "JOBS: Operation not supported.\n"
#define JOBSMSG_I_CANNOT_CREATE "JOBS: I cannot create a new thread.\n"
#define JOBSMSG_INVALID_TEXT_TYPE "JOBS: Invalid text type!\n"
#define JOBSMSG_INVALID_PARAMETER_NAME "JOBS: Invalid parameter name.\n"
#define JOBSMSG_PARAMETER_VALUE_TOO "JOBS: Parameter value too long.\n"
#define JOBSMSG_EVTOUT_NOT_SERVER "JOBS: evtout not 0 (server killed?)\n"
#define JOBSMSG_TOO_MANY_PARAMETERS "JOBS: Too many parameters.\n"
#define JOBSMSG_INVALID_PARAM_STRING "JOBS: Invalid param string or parameters too long.\n"
#define JOBSMSG_REMOTE_MESSAGE "JOBS: [%d] %s\n"
#define JOBSMSG_REMOTE_RUN_FAILED "JOBS: Model %d (`%s') on node %d (%s) stopped with status %d.\n"
#define JOBSMSG_MEMORY_BLOCK_STILL "JOBS: memory block`%s' still open when unloading!\n"

#endif
