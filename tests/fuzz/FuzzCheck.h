/*
 * Gives the fuzz targets one macro for stating a property.
 */
#pragma once
// A broken property stops the process loudly, so libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

// The do/while (0) makes a check a single statement, so it can follow an unbraced if. The variadic
// part must hold at least a printf format; it is evaluated when cond is false.
#define QV_FUZZ_CHECK(cond, ...)                                                          \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "%s:%d: property broken: %s\n  ", __FILE__, __LINE__, #cond); \
      std::fprintf(stderr, __VA_ARGS__);                                                  \
      std::fprintf(stderr, "\n");                                                         \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)
