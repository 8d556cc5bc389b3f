/* The compression library's exported functions (Densor.dll, libdensor.so).
 *
 * Call order: ZQSHRINK_InitEnv once; then for each file ZQSHRINK_NeedDocPassword (optional),
 * ZQSHRINK_OpenDocument, ZQSHRINK_DoOptimze (at most once per handle) and QSHRINK_CloseDocument;
 * finally ZQSHRINK_FreeEnv. The library keeps process-wide state and starts no thread: one thread
 * makes the whole sequence, and the progress function is called on it.
 *
 * Ordinals: 1 ZQSHRINK_DoOptimze, 2 ZQSHRINK_FreeEnv, 3 ZQSHRINK_InitEnv,
 * 4 ZQSHRINK_NeedDocPassword, 5 ZQSHRINK_OpenDocument, 6 QSHRINK_CloseDocument. */
#ifndef DENSOR_COMPRESSOR_DENSOR_H_
#define DENSOR_COMPRESSOR_DENSOR_H_

#include <wchar.h>

#ifdef _WIN32
#define DENSOR_CALL __cdecl
#define DENSOR_EXPORT
#else
#define DENSOR_CALL
#define DENSOR_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Progress of ZQSHRINK_DoOptimze as a percentage, 0 to 100. */
typedef void(DENSOR_CALL* CompressProgressProc)(int percent);

/* Sets the library up; must precede every other call. Calling it again changes nothing. */
DENSOR_EXPORT void DENSOR_CALL ZQSHRINK_InitEnv(void);
/* Tears down what ZQSHRINK_InitEnv built; harmless without it or when called twice. */
DENSOR_EXPORT void DENSOR_CALL ZQSHRINK_FreeEnv(void);
/* 1 when the file needs a password to open, else 0 (also for missing or damaged files). */
DENSOR_EXPORT int DENSOR_CALL ZQSHRINK_NeedDocPassword(const wchar_t* path);
/* A document handle, or null. password: zero-terminated bytes (UTF-8 for text), or null. */
DENSOR_EXPORT void* DENSOR_CALL ZQSHRINK_OpenDocument(const wchar_t* path, const char* password);
/* Compresses the open document into outputPath (never its own source file). imageModulePath:
 * full path of the outside image module. progress may be null. 1 when the output was written,
 * 0 otherwise (a handle without a document, a document without pages, a refused or failed
 * write); then nothing is written. */
DENSOR_EXPORT int DENSOR_CALL ZQSHRINK_DoOptimze(void* document, const wchar_t* imageModulePath,
                                                 const wchar_t* outputPath, CompressProgressProc progress);
/* Closes a handle of ZQSHRINK_OpenDocument; null is ignored. */
DENSOR_EXPORT void DENSOR_CALL QSHRINK_CloseDocument(void* document);

#ifdef __cplusplus
}
#endif

#endif /* DENSOR_COMPRESSOR_DENSOR_H_ */
