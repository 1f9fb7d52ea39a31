/* The telemetry reporter contract, for makers of a reporter library that lumenpyx loads.
 *
 * Build a library with the file name "rquill.dll" (also on Linux, where it is an ELF shared
 * object under that name) that exports GetExportInterface, undecorated, with C linkage. lumenpyx
 * calls it with the interface name "IQuillClient2" and uses the object it answers for one
 * record: Init; when Init answered nonzero SetFormat with the table declaration, AddString and
 * AddInt for the fields in order; then Release, after which the object is never touched again.
 * When Init answers 0, Release is called at once and nothing else. No result other than Init's
 * is examined.
 *
 * The table has 19 slots, numbered 0 to 18 in declaration order; lumenpyx calls only slots 1,
 * 2, 5, 6 and 18, the others hold positions so that the numbering holds. Every slot uses the
 * platform's interface convention (__stdcall on 32-bit Windows) with the object pointer first
 * and answers a 32-bit int. Strings are zero-terminated UTF-16.
 *
 * Usable from C++ (IQuillClient2 with virtual methods) and from C (IQuillClient2 with lpVtbl,
 * a table of 19 function pointers in the same order).
 */
#ifndef LUMENPYX_QUILL_CLIENT_H
#define LUMENPYX_QUILL_CLIENT_H

#include <stdint.h>
#if !defined(__cplusplus) && !defined(_WIN32)
#include <uchar.h>
#endif

#if defined(_WIN32) && !defined(_WIN64)
#define LUMENPYX_QUILL_STDCALL __stdcall
#define LUMENPYX_QUILL_CDECL __cdecl
#else
#define LUMENPYX_QUILL_STDCALL
#define LUMENPYX_QUILL_CDECL
#endif

#ifdef _WIN32
typedef wchar_t QuillChar; /* UTF-16 */
#define LUMENPYX_QUILL_EXPORT
#else
typedef char16_t QuillChar; /* UTF-16 */
#define LUMENPYX_QUILL_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
/* Declared without a virtual destructor so that the slots are exactly these, in this order. */
struct IQuillClient2 {
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved0() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Init() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Release() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved3() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved4() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL AddInt(const QuillChar* name, int32_t value) = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL AddString(const QuillChar* name,
                                                     const QuillChar* value) = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved7() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved8() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved9() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved10() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved11() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved12() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved13() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved14() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved15() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved16() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL Reserved17() = 0;
    virtual int32_t LUMENPYX_QUILL_STDCALL SetFormat(const QuillChar* declaration) = 0;
};

#else
typedef struct IQuillClient2 IQuillClient2;
/* A C reporter points lpVtbl at a table of its own; the placeholders still need entries. */
typedef struct IQuillClient2Vtbl {
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved0)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Init)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Release)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved3)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved4)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* AddInt)(IQuillClient2* self, const QuillChar* name,
                                            int32_t value);
    int32_t(LUMENPYX_QUILL_STDCALL* AddString)(IQuillClient2* self, const QuillChar* name,
                                               const QuillChar* value);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved7)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved8)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved9)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved10)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved11)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved12)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved13)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved14)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved15)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved16)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* Reserved17)(IQuillClient2* self);
    int32_t(LUMENPYX_QUILL_STDCALL* SetFormat)(IQuillClient2* self, const QuillChar* declaration);
} IQuillClient2Vtbl;
struct IQuillClient2 {
    const IQuillClient2Vtbl* lpVtbl;
};
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The reporter library's export: the client for the interface name, or null. */
typedef IQuillClient2*(LUMENPYX_QUILL_CDECL* QuillGetExportInterface)(
    const QuillChar* interfaceName);

LUMENPYX_QUILL_EXPORT IQuillClient2* LUMENPYX_QUILL_CDECL
GetExportInterface(const QuillChar* interfaceName);

#ifdef __cplusplus
}
#endif

#endif /* LUMENPYX_QUILL_CLIENT_H */
