#include "convert/recovery_steps.h"

#include "convert/content_pieces.h"
#include "convert/rewrite_file.h"

#include <new>

namespace eolwise {

void RestoreSavedContent(framework::File& from, std::uint64_t size, framework::File& document) {
    ContentPieces pieces;
    if (!pieces.Allocate(kPieceSize, size)) {
        throw std::bad_alloc();
    }
    from.SeekToBegin();
    document.SeekToBegin();
    pieces.Convert(from, size, SaveTransform{}, [&](const ContentPieces::Piece& piece) {
        document.Write(piece.output, piece.outputCount);
        return true;
    });
    document.SetEndHere();
    document.Flush();
}

void TellRestored(SaveReport& report, const std::string& document) {
    report.Tell({"The conversion of the file ", document.c_str(),
                 " was interrupted when the program that saved it stopped. The file was restored "
                 "with the content it was saved with."});
}

void TellKept(SaveReport& report, const std::string& document, const char* what,
              const std::string& where) {
    report.keeper = where;
    report.Tell({"The conversion of the file ", document.c_str(),
                 " was interrupted when the program that saved it stopped, and ", what,
                 ". Its saved content is in ", where.c_str(), "."});
}

void TellNotFound(SaveReport& report, const std::string& document, const std::string& copy) {
    report.Tell(
        {"The file ", document.c_str(),
         " was being converted when the program stopped; its saved content could not be found "
         "in ",
         copy.c_str(), "."});
}

} // namespace eolwise
