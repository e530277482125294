#include "framework/fault_injection.h"
#include "framework/file.h"
#include "framework/file_exception.h"

#include "message_box_recorder.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using framework::File;
using framework::FileException;
using Cause = FileException::Cause;

class FileTest : public ::testing::Test {
protected:
    // Declared before path_, which is built from it; members are initialised in the order of their
    // declaration.
    ScratchFolder folder_{"eolwise-file-test"};
    std::string path_ = folder_ / "sample.txt";
};

// Runs action and returns the FileException it raised; fails the test when it raises none.
FileException Raised(const std::function<void()>& action) {
    // Other exception types are not caught and pass through to the test framework. When nothing is
    // raised the test is marked as failed, and a Generic exception is returned so that the caller
    // still has a value to compare.
    try {
        action();
    } catch (const FileException& e) {
        return e;
    }
    ADD_FAILURE() << "no FileException raised";
    return FileException(Cause::Generic, 0, "");
}

TEST_F(FileTest, WritesThenReadsBack) {
    {
        File file;
        file.Open(path_.c_str(), File::modeCreate | File::modeWrite);
        // The line end must come back as the same two bytes, which makes the length 5: nothing is
        // translated on the way.
        file.Write("abc\r\n", 5);
        // A write of zero bytes is allowed and adds nothing, so the length stays 5 although a
        // pointer to text is passed.
        file.Write("xyz", 0);
        file.Close();
        EXPECT_FALSE(file.IsOpen());
    }
    File file;
    file.Open(path_.c_str(), File::modeRead);
    EXPECT_EQ(file.GetLength(), 5u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 5u) << "a read past the end gives what is there";
    EXPECT_EQ(std::string(buffer, 5), "abc\r\n");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    file.SeekToBegin();
    EXPECT_EQ(file.Read(buffer, 3), 3u) << "a second pass starts again at the first byte";
    EXPECT_EQ(std::string(buffer, 3), "abc");
}

// A look back at earlier bytes leaves the reading where it was; bytes past the end raise.
TEST_F(FileTest, ReadAtLooksBackAndStandsWhereItStood) {
    ASSERT_TRUE(WriteWholeFile(path_, "0123456789"));
    File file;
    file.Open(path_.c_str(), File::modeRead);
    char buffer[16] = {};
    ASSERT_EQ(file.Read(buffer, 6), 6u);
    file.ReadAt(2, buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789") << "the reading goes on after the look back";
    const FileException e = Raised([&] { file.ReadAt(8, buffer, 3); });
    EXPECT_EQ(e.cause(), Cause::EndOfFile) << "got error " << e.osError();
}

// A read of more bytes than are left raises the file's end, with its name for the report.
TEST_F(FileTest, ReadExactlyRaisesTheEndOfAShorterFile) {
    ASSERT_TRUE(WriteWholeFile(path_, "0123"));
    File file;
    file.Open(path_.c_str(), File::modeRead);
    char buffer[8] = {};
    file.ReadExactly(buffer, 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    const FileException e = Raised([&] { file.ReadExactly(buffer, 2); });
    EXPECT_EQ(e.cause(), Cause::EndOfFile) << "got error " << e.osError();
    EXPECT_EQ(e.fileName(), path_);
}

TEST_F(FileTest, CreateEmptiesAnExistingFile) {
    ASSERT_TRUE(WriteWholeFile(path_, "old content"));
    File file;
    // Nothing is written after opening, so an empty result can only come from the create flag.
    file.Open(path_.c_str(), File::modeCreate | File::modeWrite);
    file.Close();
    EXPECT_EQ(ReadWholeFile(path_), "");
}

TEST_F(FileTest, DestructorClosesTheFile) {
    {
        File file;
        file.Open(path_.c_str(), File::modeCreate | File::modeWrite);
    }
    // An open File shares with nobody, so this second open would raise if the destructor had left
    // the handle open.
    File again;
    again.Open(path_.c_str(), File::modeRead);
    EXPECT_TRUE(again.IsOpen());
}

TEST_F(FileTest, OpenFailuresNameCauseAndFile) {
    const std::string missing = folder_ / "missing.txt";
    FileException e = Raised([&] {
        File file;
        file.Open(missing.c_str(), File::modeRead);
    });
    EXPECT_EQ(e.cause(), Cause::FileNotFound) << "os error " << e.osError();
    EXPECT_EQ(e.osError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(e.fileName(), missing);

    // Creating a file does not create its folder. The cause is therefore a bad path, not a missing
    // file.
    const std::string noFolder = folder_ / "no-such-folder\\x.txt";
    e = Raised([&] {
        File file;
        file.Open(noFolder.c_str(), File::modeCreate | File::modeWrite);
    });
    EXPECT_EQ(e.cause(), Cause::BadPath) << "os error " << e.osError();

    ASSERT_TRUE(WriteWholeFile(path_, "kept"));
    // The read-only attribute makes opening for writing fail with access denied, although the file
    // exists and create was asked for.
    ASSERT_TRUE(SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY));
    e = Raised([&] {
        File file;
        file.Open(path_.c_str(), File::modeCreate | File::modeWrite);
    });
    EXPECT_EQ(e.cause(), Cause::AccessDenied) << "os error " << e.osError();
    EXPECT_EQ(ReadWholeFile(path_), "kept") << "a failed create must not empty the file";
}

TEST_F(FileTest, IsNotSharedWithOtherOpeners) {
    ASSERT_TRUE(WriteWholeFile(path_, "x"));
    File first;
    first.Open(path_.c_str(), File::modeRead);
    // Even two readers exclude each other.
    const FileException e = Raised([&] {
        File second;
        second.Open(path_.c_str(), File::modeRead);
    });
    EXPECT_EQ(e.cause(), Cause::SharingViolation) << "os error " << e.osError();
    // This call offers every kind of sharing, so a refusal can come only from the mode in which
    // first holds the file.
    const HANDLE other = CreateFileA(path_.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE) << "another program could open the file";
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
}

TEST_F(FileTest, UseOfAClosedFileRaises) {
    // This file has never been opened, so each call below meets an object without a handle.
    File file;
    char byte = 0;
    EXPECT_EQ(Raised([&] { file.GetLength(); }).cause(), Cause::InvalidFile);
    EXPECT_EQ(Raised([&] { file.Read(&byte, 1); }).cause(), Cause::InvalidFile);
    EXPECT_EQ(Raised([&] { file.SeekToBegin(); }).cause(), Cause::InvalidFile);
    EXPECT_EQ(Raised([&] { file.Write(&byte, 1); }).cause(), Cause::InvalidFile);
    // Writing nothing to a closed file is accepted. The line is a check in itself, since an
    // exception here would fail the test.
    file.Write(&byte, 0);
}

// The seam stands in for a full disk and a failing device; each injected failure raises the
// exception that the real one would, and a failed close still lets the handle go.
TEST_F(FileTest, InjectedFailuresRaiseLikeRealOnes) {
    using framework::FaultSite;
    // The hook is a lambda without captures, so the site it should fail reaches it through a
    // static.
    static FaultSite s_failing;
    // The flags decide which calls a row makes: reading rows ask for the length, read and seek,
    // writing rows write, and both close at the end. Each row's site has to lie on its own path.
    const struct {
        FaultSite site;
        unsigned flags;
        Cause cause;
    } rows[] = {
        {FaultSite::Open, File::modeRead, Cause::AccessDenied},
        {FaultSite::Length, File::modeRead, Cause::HardIO},
        {FaultSite::Read, File::modeRead, Cause::HardIO},
        {FaultSite::Seek, File::modeRead, Cause::BadSeek},
        {FaultSite::Write, File::modeCreate | File::modeWrite, Cause::DiskFull},
        {FaultSite::Close, File::modeCreate | File::modeWrite, Cause::HardIO},
    };
    for (const auto& row : rows) {
        // Every row gets a fresh file of four bytes, because the rows that create empty it.
        ASSERT_TRUE(WriteWholeFile(path_, "abcd"));
        s_failing = row.site;
        // Declared outside the lambda so that it outlives the exception and can still be asked
        // whether it is open.
        File file;
        const framework::FaultHook previous =
            framework::SetFaultHook([](FaultSite site) { return site == s_failing; });
        const FileException e = Raised([&] {
            file.Open(path_.c_str(), row.flags);
            char buffer[4];
            // modeWrite is tested as a bit because the writing rows combine it with modeCreate.
            if ((row.flags & File::modeWrite) == 0) {
                file.GetLength();
                file.Read(buffer, sizeof buffer);
                file.SeekToBegin();
            } else {
                file.Write("abcd", 4);
            }
            // Matters for the Close row; in the others an earlier call has already raised.
            file.Close();
        });
        // The earlier hook goes back before anything is checked, so no injected failure reaches
        // the next row or another test.
        framework::SetFaultHook(previous);
        EXPECT_EQ(e.cause(), row.cause) << "site " << static_cast<int>(row.site);
        EXPECT_EQ(e.fileName(), path_);
        if (row.site == FaultSite::Close) {
            EXPECT_FALSE(file.IsOpen()) << "a failed close kept the handle";
        }
    }
}

TEST(FileExceptionTest, CausesFromSystemErrors) {
    // Two different system errors mean a full disk and share one cause. The last row stands for
    // errors without a cause of their own, which become Generic.
    const struct {
        DWORD error;
        Cause cause;
    } rows[] = {
        {ERROR_FILE_NOT_FOUND, Cause::FileNotFound},
        {ERROR_PATH_NOT_FOUND, Cause::BadPath},
        {ERROR_ACCESS_DENIED, Cause::AccessDenied},
        {ERROR_SHARING_VIOLATION, Cause::SharingViolation},
        {ERROR_DISK_FULL, Cause::DiskFull},
        {ERROR_HANDLE_DISK_FULL, Cause::DiskFull},
        {ERROR_OUTOFMEMORY, Cause::Generic},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FileException::CauseFromOsError(row.error), row.cause) << "error " << row.error;
    }
}

TEST(FileExceptionTest, ReportShowsCauseAndFileInOneOkBox) {
    // The recorder must exist before ReportError is called, since it takes the place of the real
    // box, which would wait for a user.
    MessageBoxRecorder recorder;
    const FileException e(Cause::DiskFull, ERROR_DISK_FULL, "C:\\work\\notes.txt");
    EXPECT_EQ(e.ReportError(), IDOK);
    ASSERT_EQ(recorder.boxes().size(), 1u);
    const RecordedMessageBox& box = recorder.boxes()[0];
    EXPECT_EQ(box.text, "The disk is full: the file C:\\work\\notes.txt could not be written.");
    // Buttons and icon occupy separate bit fields of the type, so each is masked out before it is
    // compared.
    EXPECT_EQ(box.type & MB_TYPEMASK, static_cast<UINT>(MB_OK));
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

} // namespace
