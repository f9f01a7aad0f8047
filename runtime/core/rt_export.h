/*
 * Export markers of the runtime library: public TRNM functions for hosts and
 * vl functions for the compiler, tools and modules. Everything else in the
 * library is hidden.
 */
#ifndef VORLA_RT_EXPORT_H
#define VORLA_RT_EXPORT_H

#ifdef __cplusplus
#define RT_EXTERN extern "C"
#else
#define RT_EXTERN extern
#endif
#define TRNM_API RT_EXTERN __attribute__((visibility("default")))
#define VL_API RT_EXTERN __attribute__((visibility("default")))
#define VL_DATA RT_EXTERN __attribute__((visibility("default")))

#endif
