/* The telemetry reporter contract, for makers of a reporter library that lumenpyx loads.
 *
 * Build a library with the file name "rquill.dll" (also on Linux, where it is an ELF shared
 * object under that name) that exports GetExportInterface, undecorated, with C linkage: define
 * it with the declaration below, whose LUMENPYX_QUILL_EXPORT exports it (__declspec(dllexport)
 * on Windows, default visibility elsewhere). lumenpyx calls it with the interface name
 * "IQuillClient2" and uses the object it answers for one record: Init; when Init answered
 * nonzero SetFormat with the table declaration, AddString and AddInt for the fields in order;
 * then Release, after which the object is never touched again. When Init answers 0, Release is
 * called at once and nothing else. No result other than Init's is examined, and a null answer of
 * GetExportInterface means no record.
 *
 * The record. SetFormat receives the table declaration, whole, as this text:
 *
 *   merv_abtest_strategy:5645 layerid:string curver:byte consistent:bit strategyid:byte ver:byte
 *
 * then the five fields follow in the declared order:
 *
 *   call       field         value
 *   AddString  "layerid"     the layer's id
 *   AddInt     "curver"      the layer's version, the "ver" of its configuration
 *   AddInt     "consistent"  the layer's consistent flag, 0 or 1
 *   AddInt     "strategyid"  the id of one strategy of the layer
 *   AddInt     "ver"         always 1: the version of this record's layout
 *
 * The integers arrive as the signed 32-bit values lumenpyx holds, not narrowed to the declared
 * byte or bit: a version above 255 arrives as it is.
 *
 * When. Once per process, in the first Initialize, while lumenpyx writes its record of
 * assignments: it reports every strategy of every layer the record keeps, one record each, in
 * the order of the layers and of their strategies: a layer with three strategies gives three
 * records that differ only in "strategyid", a layer with none gives none. No record marks the
 * strategy drawn for the machine; the telemetry backend expects every strategy. The calls come on
 * the host's thread inside Initialize, while lumenpyx holds its lock: a reporter must not call back
 * into the tester. lumenpyx loads the library at the first report and never unloads it.
 *
 * The table has 19 slots, numbered 0 to 18 in declaration order; lumenpyx calls only slots 1,
 * 2, 5, 6 and 18, the others hold positions so that the numbering holds. Every slot uses the
 * platform's interface convention (__stdcall on 32-bit Windows; 64-bit Windows has one
 * convention) with the object pointer first and answers a 32-bit int. Strings are
 * zero-terminated UTF-16. The same declarations serve 32-bit and 64-bit reporters: a slot is one
 * pointer wide, and the checks below hold the layout to that.
 *
 * Usable from C++ (IQuillClient2 with virtual methods) and from C (IQuillClient2 with lpVtbl,
 * a table of 19 function pointers in the same order).
 */
#ifndef LUMENPYX_QUILL_CLIENT_H
#define LUMENPYX_QUILL_CLIENT_H

#include <stddef.h>
#include <stdint.h>
#if !defined(__cplusplus) && !defined(_WIN32)
#include <uchar.h>
#endif

#include "layout_check.h" /* beside this header */

#if defined(_WIN32) && !defined(_WIN64)
#define LUMENPYX_QUILL_STDCALL __stdcall
#define LUMENPYX_QUILL_CDECL __cdecl
#else
#define LUMENPYX_QUILL_STDCALL
#define LUMENPYX_QUILL_CDECL
#endif

#ifdef _WIN32
typedef wchar_t QuillChar; /* UTF-16 */
#define LUMENPYX_QUILL_EXPORT __declspec(dllexport)
#else
typedef char16_t QuillChar; /* UTF-16 */
#define LUMENPYX_QUILL_EXPORT __attribute__((visibility("default")))
#endif

LUMENPYX_LAYOUT_CHECK(sizeof(QuillChar) == 2, "QuillChar is one UTF-16 unit")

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
LUMENPYX_LAYOUT_CHECK(
    sizeof(IQuillClient2) == sizeof(void*),
    "an IQuillClient2 object starts with its table pointer and holds nothing else")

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
/* Slot N lies N pointers into the table. */
LUMENPYX_LAYOUT_CHECK(sizeof(IQuillClient2Vtbl) == 19 * sizeof(void (*)(void)),
                      "the table has 19 slots of one pointer each")
LUMENPYX_LAYOUT_CHECK(offsetof(IQuillClient2Vtbl, Init) == 1 * sizeof(void (*)(void)),
                      "Init is slot 1")
LUMENPYX_LAYOUT_CHECK(offsetof(IQuillClient2Vtbl, Release) == 2 * sizeof(void (*)(void)),
                      "Release is slot 2")
LUMENPYX_LAYOUT_CHECK(offsetof(IQuillClient2Vtbl, AddInt) == 5 * sizeof(void (*)(void)),
                      "AddInt is slot 5")
LUMENPYX_LAYOUT_CHECK(offsetof(IQuillClient2Vtbl, AddString) == 6 * sizeof(void (*)(void)),
                      "AddString is slot 6")
LUMENPYX_LAYOUT_CHECK(offsetof(IQuillClient2Vtbl, SetFormat) == 18 * sizeof(void (*)(void)),
                      "SetFormat is slot 18")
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
