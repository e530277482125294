/*
 * Fakes of the host's application and document for tests to pass where the real objects would go.
 * CountingFake supplies reference counting, QueryInterface and refused dispatch methods;
 * FakeDocument adds an answer for its full name and FakeApplication one for the active document.
 * The other interface methods end in Unexpected, which counts the call and returns E_NOTIMPL. The
 * test owns the objects, as Release does not delete them, and reads calls() and references()
 * afterwards.
 */
#pragma once

// A stand-in for the host's application object and its documents: enough of each for the save
// rewrite, counting every call so that tests can tell what the host was asked.

#include "framework/owners.h"
#include "host/devstudio.h"

#include <string>

// Every call the object received, reference counting included.
struct CallCounts {
    // Includes the calls counted by name below: one get_FullName raises both all and fullName.
    int all = 0;
    int fullName = 0;
    int activeDocument = 0;
};

// IUnknown and IDispatch of a fake: every call counted, the dispatch methods refused. Answers
// IUnknown, IDispatch and, when given, the interface's own IID.
template <typename Interface> class CountingFake : public Interface {
public:
    // Kept as a pointer, so the IID has to outlive the fake. Without one, a query for the
    // interface's own IID is refused.
    explicit CountingFake(const IID* own = nullptr) : own_(own) {}

    const CallCounts& calls() const { return calls_; }
    ULONG references() const { return references_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        ++calls_.all;
        // A query that succeeds adds 2 to calls().all: one for itself and one for the AddRef it
        // makes.
        if (iid == IID_IUnknown || iid == IID_IDispatch || (own_ != nullptr && iid == *own_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        ++calls_.all;
        return ++references_;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        ++calls_.all;
        // Reaching 0 destroys nothing, so a fake can live on the stack or be a member of a test.
        return --references_;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return Unexpected();
    }

protected:
    // Counted before it is refused, so a test that compares calls().all notices a call it did not
    // foresee.
    HRESULT Unexpected() {
        ++calls_.all;
        return E_NOTIMPL;
    }

    CallCounts calls_;

private:
    const IID* own_;
    // The first reference stands for the test that made the object: references() is back at 1 when
    // the code under test has released all it took.
    ULONG references_ = 1;
};

class FakeDocument : public CountingFake<eolwise::IGenericDocument> {
public:
    // The text FullName gives; fullNameResult is what it returns, and a null path gives no
    // string at all.
    explicit FakeDocument(const std::string& path, HRESULT fullNameResult = S_OK,
                          bool nullName = false)
        : path_(path.begin(), path.end()), result_(fullNameResult), nullName_(nullName) {}
    // For paths beyond ASCII: the constructor above widens char by char, with no code page
    // conversion.
    explicit FakeDocument(const std::wstring& path)
        : path_(path), result_(S_OK), nullName_(false) {}

    // IUnknown and IDispatch take slots 0 to 6 of the method table, so the interface's own methods
    // start at 7.
    HRESULT STDMETHODCALLTYPE Reserved7() override { return Unexpected(); }
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* fullName) override {
        ++calls_.all;
        ++calls_.fullName;
        *fullName = nullptr;
        // The caller owns the string and frees it with SysFreeString.
        if (!nullName_) {
            *fullName = SysAllocStringLen(path_.data(), static_cast<UINT>(path_.size()));
        }
        // Independent of the string: a document built with a failing result and nullName false
        // returns both the failure and a string, so tests can combine the two freely.
        return result_;
    }

private:
    std::wstring path_;
    HRESULT result_;
    bool nullName_;
};

// Refuses one unused method of the interface; slot is pasted onto the name, so 7 gives Reserved7.
#define FAKE_RESERVED(slot)                                                                        \
    HRESULT STDMETHODCALLTYPE Reserved##slot() override {                                          \
        return Unexpected();                                                                       \
    }

class FakeApplication : public CountingFake<eolwise::IApplication> {
public:
    // Passing the IID lets QueryInterface answer for IApplication as well, which FakeDocument does
    // not do for its own interface.
    FakeApplication() : CountingFake(&__uuidof(eolwise::IApplication)) {}

    // The document ActiveDocument hands out, or none.
    void SetActive(IDispatch* document) { active_ = document; }

    // The numbers go on from IDispatch's last slot, 6. A named method stands where its number
    // would be: get_ActiveDocument, between 23 and 25, is slot 24.
    FAKE_RESERVED(7)
    FAKE_RESERVED(8)
    FAKE_RESERVED(9)
    FAKE_RESERVED(10)
    FAKE_RESERVED(11)
    FAKE_RESERVED(12)
    FAKE_RESERVED(13)
    FAKE_RESERVED(14)
    FAKE_RESERVED(15)
    FAKE_RESERVED(16)
    FAKE_RESERVED(17)
    FAKE_RESERVED(18)
    FAKE_RESERVED(19)
    FAKE_RESERVED(20)
    FAKE_RESERVED(21)
    FAKE_RESERVED(22)
    FAKE_RESERVED(23)
    HRESULT STDMETHODCALLTYPE get_ActiveDocument(IDispatch** document) override {
        ++calls_.all;
        ++calls_.activeDocument;
        *document = active_;
        // The reference is the caller's to release, and this AddRef shows up in the document's own
        // counts, not in the application's.
        if (active_ != nullptr) {
            active_->AddRef();
        }
        // S_FALSE is a success code, so FAILED() does not catch a missing document; a caller has
        // to look at the pointer or compare with S_OK.
        return active_ != nullptr ? S_OK : S_FALSE;
    }
    FAKE_RESERVED(25)
    FAKE_RESERVED(26)
    FAKE_RESERVED(27)
    FAKE_RESERVED(28)
    FAKE_RESERVED(29)
    HRESULT STDMETHODCALLTYPE get_Debugger(IDispatch**) override { return Unexpected(); }
    FAKE_RESERVED(31)
    FAKE_RESERVED(32)
    FAKE_RESERVED(33)
    FAKE_RESERVED(34)
    FAKE_RESERVED(35)
    FAKE_RESERVED(36)
    FAKE_RESERVED(37)
    FAKE_RESERVED(38)
    FAKE_RESERVED(39)
    FAKE_RESERVED(40)
    FAKE_RESERVED(41)
    FAKE_RESERVED(42)
    FAKE_RESERVED(43)
    HRESULT STDMETHODCALLTYPE AddCommandBarButton(long, BSTR, long) override {
        return Unexpected();
    }
    FAKE_RESERVED(45)
    FAKE_RESERVED(46)
    FAKE_RESERVED(47)
    FAKE_RESERVED(48)
    HRESULT STDMETHODCALLTYPE SetAddInInfo(long, IDispatch*, long, long, long) override {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE AddCommand(BSTR, BSTR, long, long, VARIANT_BOOL*) override {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE EnableModeless(VARIANT_BOOL) override { return Unexpected(); }

private:
    // Borrowed: SetActive takes no reference, so the test must keep the document alive while it is
    // set, and the document's count shows just what the code under test did.
    IDispatch* active_ = nullptr;
};

#undef FAKE_RESERVED
