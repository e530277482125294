// The rewrite lock: one for each user in every session, open to that user alone, and nobody
// waits on a person inside it.
#include "convert/rewrite_file.h"
#include "convert/rewrite_lock.h"
#include "framework/worker_thread.h"

#include "fault_plan.h"
#include "rewrite_fixture.h"

#include <aclapi.h>
#include <sddl.h>

#include <regex>

namespace {

using eolwise::LineEndingMode;
using eolwise::RewriteFile;
using eolwise::RewriteLock;

std::string ProcessUserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    unsigned char user[512];
    DWORD size = 0;
    const BOOL read = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    char* text = nullptr;
    if (!read || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &text)) {
        return "<no user>";
    }
    const std::string sid = text;
    LocalFree(text);
    return sid;
}

// The DACL of the object, in SDDL as this system reads it back.
std::string DaclOf(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    const DWORD error = GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) {
        return "<unreadable, error " + std::to_string(error) + ">";
    }
    char* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                         DACL_SECURITY_INFORMATION, &text, nullptr);
    const std::string sddl = text != nullptr ? text : "<no text>";
    LocalFree(text);
    LocalFree(descriptor);
    return sddl;
}

// Whom each entry of a DACL in SDDL lets in ("A") or keeps out ("D"), in order.
std::vector<std::string> Entries(const std::string& dacl) {
    static const std::regex entry(R"(\((A|D);[^;]*;[^;]*;[^;]*;[^;]*;([^;)]*)\))");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(dacl.begin(), dacl.end(), entry);
         it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str() + " " + (*it)[2].str());
    }
    return found;
}

class RewriteLockTest : public RewriteFixture {
protected:
    // The lock's name for this program's note, in the namespace space.
    std::string Named(const std::string& space) const {
        std::string place = recordKey_ + "/RewriteInProgress";
        std::replace(place.begin(), place.end(), '\\', '/');
        return space + "\\Eolwise.Rewrite " + ProcessUserSid() + " " + place;
    }

    // Whether another thread, as another process would, could take the lock at once.
    bool FreeForOthers() const {
        bool free = false;
        framework::WorkerThread other([&] {
            RewriteLock lock;
            DWORD error = ERROR_SUCCESS;
            free = lock.Take(record_, 0, error) == RewriteLock::Result::Taken;
        });
        other.Join();
        return free;
    }
};

// The lock lives where every session of the user finds it, named after the user, with rights for
// that user and the system alone; where a global one is refused (here: another account made the
// name first and lets nobody in), in the session's own namespace, the same way.
TEST_F(RewriteLockTest, TheLockIsTheUsersOwn) {
    const struct {
        const char* name;
        bool globalRefused;
        const char* space;
    } rows[] = {
        {"global", false, "Global"},
        {"global refused", true, "Local"},
    };
    const std::string sid = ProcessUserSid();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PSECURITY_DESCRIPTOR nobody = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P", SDDL_REVISION_1,
                                                                         &nobody, nullptr));
        SECURITY_ATTRIBUTES refusing = {sizeof(refusing), nobody, FALSE};
        const HANDLE squatter =
            row.globalRefused ? CreateMutexA(&refusing, FALSE, Named("Global").c_str()) : nullptr;
        LocalFree(nobody);
        ASSERT_EQ(squatter != nullptr, row.globalRefused);
        {
            RewriteLock lock;
            DWORD error = ERROR_SUCCESS;
            ASSERT_EQ(lock.Take(record_, 0, error), RewriteLock::Result::Taken) << error;
            const HANDLE seen = OpenMutexA(READ_CONTROL, FALSE, Named(row.space).c_str());
            ASSERT_NE(seen, nullptr) << "no " << Named(row.space) << ": error " << GetLastError();
            const std::string dacl = DaclOf(seen);
            CloseHandle(seen);
            EXPECT_EQ(Entries(dacl), (std::vector<std::string>{"A " + sid, "A SY"})) << dacl;
            if (!row.globalRefused) {
                EXPECT_EQ(OpenMutexA(READ_CONTROL, FALSE, Named("Local").c_str()), nullptr)
                    << "a second lock in the session's namespace";
            }
        }
        if (squatter != nullptr) {
            CloseHandle(squatter);
        }
    }
}

// One rewrite's messages, from its recovery of an earlier note, from a save started again under
// it (the host's, from anything that let its messages in), and from its own end: none is shown
// while the lock is held, and each is shown once, in order, on the rewrite's own thread.
TEST_F(RewriteLockTest, MessagesUnderTheLockWaitForItsRelease) {
    const std::string lost = documents_ / "lost.txt";
    const std::string copy = temporaryFolder_ + "\\eol1.tmp";
    ASSERT_TRUE(WriteWholeFile(copy, "a\nb\n"));
    ASSERT_EQ(framework::WriteStrings(record_, {"document=" + lost, "copy=" + copy, "mode=2",
                                                "size=4", "attributes=20"}),
              ERROR_SUCCESS);
    const std::string again = Document("again.txt", "c\nd\n");
    const std::string held = Document("held.txt", "e\nf\n");
    const HANDLE other = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const DWORD thread = GetCurrentThreadId();
    std::vector<bool> shownFree;
    messages_.onShow([&] {
        EXPECT_EQ(GetCurrentThreadId(), thread);
        shownFree.push_back(FreeForOthers());
    });
    bool startedAgain = false;
    FaultPlan plan;
    plan.onEach = [&](FaultSite site, int) {
        if (site == FaultSite::Hold && !startedAgain) {
            startedAgain = true;
            RewriteFile(again.c_str(), LineEndingMode::Windows, record_);
            EXPECT_TRUE(messages_.boxes().empty()) << "shown under the lock: " << MessageTexts();
        }
    };
    {
        FaultScope faults(plan);
        RewriteFile(held.c_str(), LineEndingMode::Windows, record_);
    }
    CloseHandle(other);
    ASSERT_TRUE(startedAgain);
    const std::vector<std::string> expected = {
        "The conversion of the file " + lost +
            " was interrupted when the program that saved it stopped. The file was restored "
            "with the content it was saved with.",
        "The file " + again +
            " was not converted: another saved file was still being converted. It was left as "
            "saved.",
        "The file " + held +
            " is in use by another program. It was left as saved, without conversion.",
    };
    std::vector<std::string> shown;
    for (const RecordedMessageBox& box : messages_.boxes()) {
        shown.push_back(box.text);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shownFree, std::vector<bool>(shown.size(), true)) << "the lock was still held";
    EXPECT_EQ(ReadWholeFile(lost), "a\nb\n");
    EXPECT_EQ(ReadWholeFile(again), "c\nd\n");
    EXPECT_EQ(ReadWholeFile(held), "e\nf\n");
}

} // namespace
