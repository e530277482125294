#pragma once

// How a step of a save or a recovery fails: it returns what came of it, with the system's error
// when it failed. framework::File raises its FileException; the step that makes the call catches
// it there and says in its own result what became of the save. Short of memory is caught where
// RewriteFile and the recovery are entered, and once the document is touched, where its write
// fails over to putting the saved content back.

#include <windows.h>

namespace eolwise {

class [[nodiscard]] StepResult {
public:
    static StepResult Done() { return StepResult(ERROR_SUCCESS); }
    // A failure always carries an error, even where the system gave none.
    static StepResult Failed(DWORD error) {
        return StepResult(error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error);
    }
    // The system's error that GetLastError holds now.
    static StepResult LastError() { return Failed(GetLastError()); }

    bool ok() const { return error_ == ERROR_SUCCESS; }
    DWORD error() const { return error_; }

private:
    explicit StepResult(DWORD error) : error_(error) {}

    DWORD error_;
};

} // namespace eolwise
