// A host written in C, to prove the public header's C half calls the same slots.
#pragma once

#include "lumenpyx/tester.h"

#ifdef __cplusplus
extern "C" {
#endif

// What a C host sees when it asks the component, through lpVtbl only.
typedef struct CHostAnswers {
    int32_t getClassObject;  // DllGetClassObject's answer
    uint32_t addRef;         // AddRef's count on the new object
    int32_t queryUnknown;    // QueryInterface(IID_IUnknown)'s answer
    int32_t sameObject;      // 1 when that gave the object itself
    int32_t uninitialize;    // Uninitialize's answer
    int32_t strategy;        // QueryStrategy's answer for the layer
    uint32_t lastRelease;    // the count the last Release answered
} CHostAnswers;

CHostAnswers AskFromC(LumenpyxDllGetClassObject getClassObject, const LumenpyxChar* layerId);

#ifdef __cplusplus
}
#endif
