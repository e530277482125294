/*
 * Supplies the four IDispatch methods as one macro to expand inside a class body. The class must
 * derive from IDispatch, since each method is marked override, and must bring its own AddRef,
 * Release and QueryInterface. A caller that asks first learns from a count of 0 that there is no
 * type information; one that goes on to look up or invoke a name gets E_NOTIMPL.
 */
#pragma once

// IDispatch for the stand-in host's objects, which the add-in calls only through their v-tables:
// no type information, and no call by name.

#include <oaidl.h>

// GetTypeInfo clears its out pointer before failing, so a caller that ignores the result holds
// null and not a stale pointer; a null argument is tolerated there but refused by
// GetTypeInfoCount. GetIDsOfNames and Invoke leave their output arguments untouched. Every line
// but the last must end in a backslash, or the macro stops short.
#define DEVHOST_UNTYPED_DISPATCH                                                                   \
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {                             \
        if (count == nullptr) {                                                                    \
            return E_POINTER;                                                                      \
        }                                                                                          \
        *count = 0;                                                                                \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) override {             \
        if (typeInfo != nullptr) {                                                                 \
            *typeInfo = nullptr;                                                                   \
        }                                                                                          \
        return E_NOTIMPL;                                                                          \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {     \
        return E_NOTIMPL;                                                                          \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,            \
                                     EXCEPINFO*, UINT*) override {                                 \
        return E_NOTIMPL;                                                                          \
    }
