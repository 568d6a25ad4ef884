/* libsaal: symbol visibility for the exported C functions. */
#ifndef SAAL_EXPORT_H
#define SAAL_EXPORT_H

#if defined(SAAL_BUILDING_LIBRARY)
#define SAAL_API __attribute__((visibility("default")))
#else
#define SAAL_API
#endif

#endif
