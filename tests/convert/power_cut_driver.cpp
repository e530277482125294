// The Windows side of the power-cut sweep (power_cut_sweep.py): one save to be traced, and the
// add-in's recovery on each state that a cut could leave.
//
//   power_cut_driver save DOCUMENT TRANSFORM PIECE_SIZE JOURNAL_FOLDER
//   power_cut_driver recover JOURNAL_FOLDER POINTER_VALUES
//
// TRANSFORM is the mode's number, then t to trim trailing blanks, and i to insert a final line
// break or r to remove it ("2ti"). The journals live in JOURNAL_FOLDER (made where missing, if its
// parent is there), and the pointers to journals beside their documents in a key of this program's
// own. POINTER_VALUES lists the values that key holds after the cut, one a line: "NAME TYPE DATA",
// the name in UTF-16 and the data as the registry stores it (UTF-16 for strings), both in hex; an
// empty file leaves the key empty. Every message that the save or the recovery reports is printed
// as one line, "message: TEXT".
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

// The journals in folder (made where missing, if its parent is there), the pointers and the
// earlier note in the key above.
eolwise::JournalPlace Place(const char* folder) {
    return {HKEY_CURRENT_USER, kNoteKey, "RewriteInProgress", std::string(folder) + "\\"};
}

void PrintMessages(const eolwise::SaveReport& report) {
    report.ForEachMessage([](const char* text) { std::printf("message: %s\n", text); });
}

std::vector<BYTE> FromHex(const std::string& hex) {
    std::vector<BYTE> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<BYTE>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    }
    return bytes;
}

void ForgetKeys() {
    RegDeleteKeyA(HKEY_CURRENT_USER, kNoteKey);
}

// Makes the key hold exactly the values listed in the file at path.
bool PutPointerValues(const char* path) {
    ForgetKeys();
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
        const std::vector<BYTE> spelled = FromHex(name);
        const std::wstring wideName(reinterpret_cast<const wchar_t*>(spelled.data()),
                                    spelled.size() / sizeof(wchar_t));
        const std::vector<BYTE> data = FromHex(hex);
        put = RegSetValueExW(key, wideName.c_str(), 0, type, data.data(),
                             static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
    if (!put) {
        std::fprintf(stderr, "cannot write the pointers' values from %s\n", path);
    }
    return put;
}

eolwise::SaveTransform Transform(const char* spelled) {
    char* rest = nullptr;
    eolwise::SaveTransform transform;
    transform.endings = static_cast<eolwise::LineEndingMode>(std::strtol(spelled, &rest, 10));
    transform.trimTrailingWhitespace = std::strchr(rest, 't') != nullptr;
    transform.finalNewline = std::strchr(rest, 'i')   ? eolwise::FinalNewline::Insert
                             : std::strchr(rest, 'r') ? eolwise::FinalNewline::Remove
                                                      : eolwise::FinalNewline::Leave;
    return transform;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: power_cut_driver save DOCUMENT TRANSFORM PIECE_SIZE JOURNAL_FOLDER\n"
                 "       power_cut_driver recover JOURNAL_FOLDER POINTER_VALUES\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing of the add-in's may wait for a click.
    MessageBoxRecorder messages;
    if (argc == 6 && std::strcmp(argv[1], "save") == 0) {
        ForgetKeys();
        const eolwise::SaveReport report =
            eolwise::RewriteFile(argv[2], Transform(argv[3]), Place(argv[5]),
                                 static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
        PrintMessages(report);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "recover") == 0) {
        if (!PutPointerValues(argv[3])) {
            return 1;
        }
        PrintMessages(eolwise::RecoverInterruptedSaves(Place(argv[2])));
        return 0;
    }
    return Usage();
}
