/* The interface a host uses to ask lumenpyx which strategy of each experiment layer to show.
 *
 * Load lumenpyx.dll (liblumenpyx.so on Linux), look up DllGetClassObject, call it with a null
 * class id and IID_IJABTester, call Initialize once with a data directory (or null for the
 * host executable's directory), then QueryStrategy for each layer. Every method may be called
 * on any thread. Nothing fails towards the host: Initialize and Uninitialize answer 1,
 * QueryStrategy answers a strategy id or 0.
 *
 * Usable from C++ (IJABTester with virtual methods) and from C (IJABTester with lpVtbl), by
 * 32-bit and 64-bit hosts alike: lumenpyx.dll of the x86 package for a 32-bit host, of the x64
 * package for a 64-bit one. Every method uses the platform's interface convention (__stdcall
 * on 32-bit Windows; 64-bit Windows has one convention) with the interface pointer first; the
 * checks below hold the sizes and slot positions a host relies on.
 */
#ifndef LUMENPYX_TESTER_H
#define LUMENPYX_TESTER_H

#include <stddef.h>
#include <stdint.h>
#if !defined(__cplusplus) && !defined(_WIN32)
#include <uchar.h>
#endif

#include "layout_check.h" /* beside this header */

#if defined(_WIN32) && !defined(_WIN64)
#define LUMENPYX_STDCALL __stdcall
#else
#define LUMENPYX_STDCALL
#endif

#ifdef _WIN32
typedef wchar_t LumenpyxChar; /* UTF-16 */
#else
typedef char16_t LumenpyxChar; /* UTF-16 */
#endif

LUMENPYX_LAYOUT_CHECK(sizeof(LumenpyxChar) == 2, "LumenpyxChar is one UTF-16 unit")

#ifdef __cplusplus
extern "C" {
#endif

/* A GUID in its standard memory layout (the first three groups little-endian). */
typedef struct LumenpyxGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} LumenpyxGuid;
LUMENPYX_LAYOUT_CHECK(sizeof(LumenpyxGuid) == 16 && offsetof(LumenpyxGuid, data2) == 4 &&
                          offsetof(LumenpyxGuid, data3) == 6 && offsetof(LumenpyxGuid, data4) == 8,
                      "a GUID is 16 bytes in the order of its fields")

/* {B566179F-4613-48B0-9B1B-55BB0B92711B} */
static const LumenpyxGuid IID_IJABTester = {
    0xB566179Fu, 0x4613u, 0x48B0u, {0x9Bu, 0x1Bu, 0x55u, 0xBBu, 0x0Bu, 0x92u, 0x71u, 0x1Bu}};
/* {00000000-0000-0000-C000-000000000046} */
static const LumenpyxGuid LUMENPYX_IID_IUnknown = {
    0x00000000u, 0x0000u, 0x0000u, {0xC0u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x00u, 0x46u}};
/* GUID_NULL: the only class id DllGetClassObject accepts. */
static const LumenpyxGuid LUMENPYX_CLSID_NULL = {0u, 0u, 0u, {0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u}};

/* HRESULT values DllGetClassObject and QueryInterface answer. */
#define LUMENPYX_S_OK ((int32_t)0)
#define LUMENPYX_E_NOINTERFACE ((int32_t)0x80004002u)
#define LUMENPYX_E_FAIL ((int32_t)0x80004005u)
#define LUMENPYX_E_OUTOFMEMORY ((int32_t)0x8007000Eu)
#define LUMENPYX_E_INVALIDARG ((int32_t)0x80070057u)

#ifdef __cplusplus
}

/* Slot order is the COM order; there is no virtual destructor on purpose. */
struct IJABTester {
    virtual int32_t LUMENPYX_STDCALL QueryInterface(const LumenpyxGuid* iid, void** out) = 0;
    virtual uint32_t LUMENPYX_STDCALL AddRef() = 0;
    virtual uint32_t LUMENPYX_STDCALL Release() = 0;
    virtual int32_t LUMENPYX_STDCALL Initialize(const LumenpyxChar* dataDirectory) = 0;
    virtual int32_t LUMENPYX_STDCALL Uninitialize() = 0;
    virtual int32_t LUMENPYX_STDCALL QueryStrategy(const LumenpyxChar* layerId) = 0;
};
LUMENPYX_LAYOUT_CHECK(sizeof(IJABTester) == sizeof(void*),
                      "an IJABTester object starts with its table pointer and holds nothing else")

extern "C" {
#else
typedef struct IJABTester IJABTester;
typedef struct IJABTesterVtbl {
    int32_t(LUMENPYX_STDCALL* QueryInterface)(IJABTester* self, const LumenpyxGuid* iid,
                                              void** out);
    uint32_t(LUMENPYX_STDCALL* AddRef)(IJABTester* self);
    uint32_t(LUMENPYX_STDCALL* Release)(IJABTester* self);
    int32_t(LUMENPYX_STDCALL* Initialize)(IJABTester* self, const LumenpyxChar* dataDirectory);
    int32_t(LUMENPYX_STDCALL* Uninitialize)(IJABTester* self);
    int32_t(LUMENPYX_STDCALL* QueryStrategy)(IJABTester* self, const LumenpyxChar* layerId);
} IJABTesterVtbl;
struct IJABTester {
    const IJABTesterVtbl* lpVtbl;
};
/* Slot N lies N pointers into the table. */
LUMENPYX_LAYOUT_CHECK(sizeof(IJABTesterVtbl) == 6 * sizeof(void (*)(void)),
                      "the table has 6 slots of one pointer each")
LUMENPYX_LAYOUT_CHECK(offsetof(IJABTesterVtbl, Initialize) == 3 * sizeof(void (*)(void)),
                      "Initialize is slot 3")
LUMENPYX_LAYOUT_CHECK(offsetof(IJABTesterVtbl, QueryStrategy) == 5 * sizeof(void (*)(void)),
                      "QueryStrategy is slot 5")
#endif

/* The library's one export. */
typedef int32_t(LUMENPYX_STDCALL* LumenpyxDllGetClassObject)(const LumenpyxGuid* classId,
                                                             const LumenpyxGuid* interfaceId,
                                                             void** out);

#ifdef __cplusplus
}
#endif

#endif /* LUMENPYX_TESTER_H */
