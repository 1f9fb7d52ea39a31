/*
 * Takes one tester from the given export, calls its slots through lpVtbl and stores what each
 * answers; if creation fails, the later answers stay zero.
 */
#include "c_host.h"

#include <stddef.h>

CHostAnswers AskFromC(LumenpyxDllGetClassObject getClassObject, const LumenpyxChar* layerId) {
    CHostAnswers answers = {0, 0, 0, 0, 0, 0, 0};
    void* out = NULL;
    answers.getClassObject = getClassObject(&LUMENPYX_CLSID_NULL, &IID_IJABTester, &out);
    if (answers.getClassObject != LUMENPYX_S_OK || out == NULL) {
        return answers;
    }
    IJABTester* tester = (IJABTester*)out;
    answers.addRef = tester->lpVtbl->AddRef(tester);
    void* unknown = NULL;
    answers.queryUnknown = tester->lpVtbl->QueryInterface(tester, &LUMENPYX_IID_IUnknown, &unknown);
    answers.sameObject = unknown == out;
    answers.uninitialize = tester->lpVtbl->Uninitialize(tester);
    answers.strategy = tester->lpVtbl->QueryStrategy(tester, layerId);
    /* With QueryInterface successful, creation, AddRef and QueryInterface each hold one reference,
       so the third Release answers 0. */
    tester->lpVtbl->Release(tester);
    tester->lpVtbl->Release(tester);
    answers.lastRelease = tester->lpVtbl->Release(tester);
    return answers;
}
