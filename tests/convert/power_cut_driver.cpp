// The Windows side of the power-cut sweep (power_cut_sweep.py): one save to be traced, and the
// add-in's recovery on each state that a cut could leave.
//
//   power_cut_driver save DOCUMENT MODE PIECE_SIZE TEMP_FOLDER
//   power_cut_driver recover TEMP_FOLDER NOTE_VALUES
//
// The rewrite's note lives in a key of this program's own. NOTE_VALUES lists the values that key
// holds after the cut, one a line: "NAME TYPE HEX", the data as the registry stores it (UTF-16
// for strings); an empty file leaves the key empty. Every message box is recorded instead of
// shown, and printed as one line, "message: TEXT".
#include "convert/line_ending_mode.h"
#include "convert/rewrite_file.h"
#include "convert/rewrite_recovery.h"

#include "message_box_recorder.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr char kNoteKey[] = "Software\\Eolwise tests\\power-cut";
const framework::RegistryValue kNotePlace = {HKEY_CURRENT_USER, kNoteKey, "RewriteInProgress"};

void PrintMessages(const MessageBoxRecorder& messages) {
    for (const RecordedMessageBox& box : messages.boxes()) {
        std::printf("message: %s\n", box.text.c_str());
    }
}

void UseTemporaryFolder(const char* folder) {
    SetEnvironmentVariableA("TMP", folder);
    SetEnvironmentVariableA("TEMP", folder);
}

std::vector<BYTE> FromHex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

// Makes the note's key hold exactly the values listed in the file at path.
bool PutNoteValues(const char* path) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kNoteKey);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kNoteKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot make the key %s\n", kNoteKey);
        return false;
    }
    std::ifstream values(path);
    std::string line;
    bool put = true;
    while (put && std::getline(values, line)) {
        std::istringstream fields(line);
        std::string name, hex;
        DWORD type = 0;
        fields >> name >> type >> hex;
        const std::wstring wideName(name.begin(), name.end());
        const std::vector<BYTE> data = FromHex(hex);
        put = RegSetValueExW(key, wideName.c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (!put) {
        std::fprintf(stderr, "cannot write the note's values from %s\n", path);
    }
    return put;
}

int Usage() {
    std::fprintf(stderr, "usage: power_cut_driver save DOCUMENT MODE PIECE_SIZE TEMP_FOLDER\n"
                         "       power_cut_driver recover TEMP_FOLDER NOTE_VALUES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    MessageBoxRecorder messages;
    if (argc == 6 && std::strcmp(argv[1], "save") == 0) {
        UseTemporaryFolder(argv[5]);
        RegDeleteKeyA(HKEY_CURRENT_USER, kNoteKey);
        const auto mode = static_cast<eolwise::LineEndingMode>(std::atoi(argv[3]));
        eolwise::RewriteFile(argv[2], mode, kNotePlace,
                             static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
        PrintMessages(messages);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "recover") == 0) {
        UseTemporaryFolder(argv[2]);
        if (!PutNoteValues(argv[3])) {
            return 1;
        }
        eolwise::RecoverInterruptedRewrite(kNotePlace);
        PrintMessages(messages);
        return 0;
    }
    return Usage();
}
