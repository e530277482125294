// The locks of saves: one for each document of each user in every session, open to that user
// alone; a holder that makes no progress holds up nobody for long, and nobody waits on a person
// inside one.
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
    // The name of the lock of versions before journals for this program's note, in the
    // namespace space; the document locks are made the same way.
    std::string Named(const std::string& space, const char* value) const {
        std::string place = recordKey_ + "/" + value;
        std::replace(place.begin(), place.end(), '\\', '/');
        return space + "\\Eolwise.Rewrite " + ProcessUserSid() + " " + place;
    }

    // Whether another thread, as another process would, could take the document's lock.
    bool FreeForOthers(const std::string& document) const {
        bool free = false;
        framework::WorkerThread other([&] {
            RewriteLock lock;
            free = lock.TakeDocument(place_.key, document.c_str()).ok();
        });
        other.Join();
        return free;
    }
};

// The lock lives where every session of the user finds it, named after the user, with rights for
// that user and the system alone; where a global one is refused (here: another account made the
// name first and lets nobody in), in the session's own namespace, the same way.
TEST_F(RewriteLockTest, TheLockIsTheUsersOwn) {
    // Each row its own lock: a process makes each once, and keeps it.
    const struct {
        const char* name;
        bool globalRefused;
        const char* space;
        const char* value;
    } rows[] = {
        {"global", false, "Global", "RewriteInProgress"},
        {"global refused", true, "Local", "Refused"},
    };
    const std::string sid = ProcessUserSid();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PSECURITY_DESCRIPTOR nobody = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P", SDDL_REVISION_1,
                                                                         &nobody, nullptr));
        SECURITY_ATTRIBUTES refusing = {sizeof(refusing), nobody, FALSE};
        const HANDLE squatter =
            row.globalRefused ? CreateMutexA(&refusing, FALSE, Named("Global", row.value).c_str())
                              : nullptr;
        LocalFree(nobody);
        ASSERT_EQ(squatter != nullptr, row.globalRefused);
        {
            RewriteLock lock;
            const framework::RegistryValue place = {HKEY_CURRENT_USER, recordKey_.c_str(),
                                                    row.value};
            const eolwise::StepResult taken = lock.TakeEarlier(place, 0);
            ASSERT_TRUE(taken.ok()) << "error " << taken.error();
            const std::string named = Named(row.space, row.value);
            const HANDLE seen = OpenMutexA(READ_CONTROL, FALSE, named.c_str());
            ASSERT_NE(seen, nullptr) << "no " << named << ": error " << GetLastError();
            const std::string dacl = DaclOf(seen);
            CloseHandle(seen);
            EXPECT_EQ(Entries(dacl), (std::vector<std::string>{"A " + sid, "A SY"})) << dacl;
            if (!row.globalRefused) {
                EXPECT_EQ(OpenMutexA(READ_CONTROL, FALSE, Named("Local", row.value).c_str()),
                          nullptr)
                    << "a second lock in the session's namespace";
            }
        }
        if (squatter != nullptr) {
            CloseHandle(squatter);
        }
    }
}

std::vector<std::string> Texts(const eolwise::SaveReport& report) {
    std::vector<std::string> texts;
    report.ForEachMessage([&](const char* text) { texts.push_back(text); });
    return texts;
}

// A document's first take in a process makes its lock already held, with no wait: no other can
// take it until it is let go, and then it can.
TEST_F(RewriteLockTest, AFirstTakeHoldsTheLockItMakes) {
    const std::string document = Document("first.txt", "a\n");
    {
        RewriteLock lock;
        const eolwise::StepResult took = lock.TakeDocument(place_.key, document.c_str());
        ASSERT_TRUE(took.ok()) << "error " << took.error();
        EXPECT_FALSE(FreeForOthers(document)) << "the lock its first take made was free";
    }
    EXPECT_TRUE(FreeForOthers(document)) << "the lock was held once it was let go";
}

// A save of the same document started again under a save (the host's, from anything that let its
// messages in) is refused, and one of another document is not held up. None shows anything: each
// reports what it did, for the host to show once the save let go of the document and its lock.
TEST_F(RewriteLockTest, ASaveStartedAgainUnderItsLockIsRefusedAndShowsNothing) {
    const std::string other = Document("other.txt", "c\nd\n");
    const std::string held = Document("held.txt", "e\nf\n");
    const HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    eolwise::SaveReport again;
    eolwise::SaveReport another;
    bool startedAgain = false;
    bool freeUnder = true;
    FaultPlan plan;
    plan.onEach = [&](FaultSite site, int) {
        if (site == FaultSite::Hold && !startedAgain) {
            startedAgain = true;
            const eolwise::SaveTransform windows{LineEndingMode::Windows};
            again = eolwise::RewriteFile(held.c_str(), windows, place_);
            another = eolwise::RewriteFile(other.c_str(), windows, place_);
            freeUnder = FreeForOthers(held);
        }
    };
    eolwise::SaveReport outer;
    {
        FaultScope faults(plan);
        outer = eolwise::RewriteFile(held.c_str(), eolwise::SaveTransform{LineEndingMode::Windows},
                                     place_);
    }
    CloseHandle(holder);
    ASSERT_TRUE(startedAgain);
    EXPECT_FALSE(freeUnder) << "the lock was free while its save ran";
    EXPECT_TRUE(FreeForOthers(held)) << "the lock was held once its save returned";
    EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
    EXPECT_EQ(Texts(again),
              (std::vector<std::string>{"The file " + held +
                                        " was not converted: another saved file was still being "
                                        "converted. It was left as saved."}));
    EXPECT_TRUE(Texts(another).empty());
    EXPECT_EQ(another.outcome, eolwise::SaveOutcome::Converted);
    EXPECT_EQ(Texts(outer), (std::vector<std::string>{
                                "The file " + held +
                                " is in use by another program. It was left as saved, without "
                                "conversion."}));
    EXPECT_EQ(ReadWholeFile(other), "c\r\nd\r\n");
    EXPECT_EQ(ReadWholeFile(held), "e\nf\n");
}

// A holder frozen in the middle of a save, as another host stopped in a debugger: a save of
// another document does not wait at all, and one of the same document gives up within seconds,
// told so. A holder that moves on is waited for as long as it does.
TEST_F(RewriteLockTest, OnlyAHolderThatMovesOnIsWaitedFor) {
    const std::string frozen = Document("frozen.txt", "a\nb\n");
    const std::string free = Document("free.txt", "c\nd\n");
    for (bool movesOn : {false, true}) {
        SCOPED_TRACE(movesOn ? "a holder that moves on" : "a frozen holder");
        messages_.clear();
        Document("frozen.txt", "a\nb\n");
        Document("free.txt", "c\nd\n");
        const HANDLE taken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        const DWORD holdFor = eolwise::kStalledLockWait + 2000;
        framework::WorkerThread holder([&] {
            RewriteLock lock;
            const eolwise::StepResult took = lock.TakeDocument(place_.key, frozen.c_str());
            EXPECT_TRUE(took.ok()) << "error " << took.error();
            SetEvent(taken);
            for (const DWORD start = GetTickCount(); GetTickCount() - start < holdFor;) {
                Sleep(50);
                if (movesOn) {
                    lock.Progress();
                }
            }
        });
        ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
        DWORD start = GetTickCount();
        Save(free.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        EXPECT_LT(GetTickCount() - start, 1000u) << "the save of another document waited";
        EXPECT_EQ(ReadWholeFile(free), "c\r\nd\r\n");
        start = GetTickCount();
        Save(frozen.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
        const DWORD took = GetTickCount() - start;
        holder.Join();
        CloseHandle(taken);
        if (movesOn) {
            EXPECT_GE(took, eolwise::kStalledLockWait + 1000) << "gave up on a holder at work";
            EXPECT_EQ(ReadWholeFile(frozen), "a\r\nb\r\n") << MessageTexts();
            EXPECT_TRUE(messages_.boxes().empty()) << MessageTexts();
        } else {
            EXPECT_GE(took, eolwise::kStalledLockWait - 500);
            EXPECT_LT(took, eolwise::kStalledLockWait + 1500);
            EXPECT_EQ(ReadWholeFile(frozen), "a\nb\n");
            ASSERT_EQ(messages_.boxes().size(), 1u) << MessageTexts();
            EXPECT_EQ(messages_.boxes()[0].text,
                      "The file " + frozen +
                          " was not converted: another saved file was still being converted. It "
                          "was left as saved.");
        }
    }
}

} // namespace
