#pragma once

// What a save does to its document, and what a stop at each moment leaves.
//
// The document is held without sharing from the first read to the end, and written through the
// same handle, so it stays the very file (through a link, its target) with its index, links,
// streams, owner, rights, attributes and name. Each step says whether it flushes; a save makes
// at most two flushes, the journal's and the document's (a journal beside its document makes a
// third, of the pointer that names it, before it is made). The states a stop can leave, and what
// recovery (at the module's start, or when a save finds its lock abandoned) does with each:
//
//   1. Copying: the journal is being filled with the saved content, unflushed; the document is
//      as saved. The journal is not whole: it is deleted, and nothing is said.
//   2. Journaled: the journal is whole on the disk (flushed); the document is as saved, or its
//      length grown to the output's with zeros past the saved end, its last-write time set to
//      the journal's. The document holds the saved content: the journal is deleted, silently;
//      else see 3.
//   3. Writing: the output is being written over the document from its start, unflushed; a
//      stop leaves each of its bytes the saved content's or the output's at that place (zeros
//      past the saved end) and its length either's. The saved content is written back, and the
//      user told that the file was restored.
//   4. Written: the document holds the whole output at its length, flushed. The journal is
//      deleted, silently.
//   5. Ended: the journal is deleted (and the pointer to one beside the document removed).
//      Nothing is left.
//
// A document that fits none of these, or was last written later than the save can have left it,
// was changed since: it is left alone, the journal's record is cut off and the journal given
// over to the user, who is told where the saved content is. A save whose transform changes
// nothing, or of binary content (a NUL byte), ends at 1: it writes nothing to the document.

#include "convert/journal_place.h"
#include "convert/save_report.h"
#include "convert/save_transform.h"

#include <cstdint>

namespace eolwise {

// Bytes of saved content that a save holds in memory at a time.
constexpr std::uint32_t kPieceSize = 1u << 20;

// Rewrites the file at documentPath with transform, in place, through the steps above, and
// reports what it did: nothing is shown, nothing thrown. A document that is not a file on a disk
// (a device such as nul.c, a pipe) is left alone at once. Saves of one document take turns.
// Tests pass a small pieceSize (1 to 2^30) to make many pieces of a small file.
SaveReport RewriteFile(const char* documentPath, const SaveTransform& transform,
                       const JournalPlace& place, std::uint32_t pieceSize = kPieceSize) noexcept;

} // namespace eolwise
