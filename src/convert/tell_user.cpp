#include "convert/tell_user.h"

#include "framework/file_code_page.h"
#include "framework/message_box.h"

#include <new>
#include <string>

namespace eolwise {

void Tell(std::initializer_list<const char*> pieces) noexcept {
    try {
        std::string text;
        for (const char* piece : pieces) {
            text += piece;
        }
        framework::ShowMessageBox(framework::AsShown(text).c_str(), MB_OK);
    } catch (const std::bad_alloc&) {
        framework::ShowMessageBox("There is not enough memory to convert a saved file.", MB_OK);
    }
}

} // namespace eolwise
