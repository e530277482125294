// Every allocation that one rewrite makes fails in turn: the buffers, and the small ones (paths,
// texts) that only a replaced operator new can make fail. This program replaces it for itself.
#include "convert/rewrite_file.h"

#include "rewrite_fixture.h"

#include <cstdlib>
#include <new>

namespace {

// Counted only while a rewrite runs; the allocation numbered failAt (from 1) fails.
bool g_counting = false;
int g_allocations = 0;
int g_failAt = 0;

class CountedAllocations {
public:
    explicit CountedAllocations(int failAt) {
        g_allocations = 0;
        g_failAt = failAt;
        g_counting = true;
    }
    ~CountedAllocations() { g_counting = false; }
    CountedAllocations(const CountedAllocations&) = delete;
    CountedAllocations& operator=(const CountedAllocations&) = delete;
};

// The recorder's own copies of the texts are not the rewrite's allocations.
framework::MessageBoxHandler g_recorder = nullptr;

int RecordUncounted(const char* text, const char* caption, UINT type) {
    const bool counting = g_counting;
    g_counting = false;
    const int answer = g_recorder(text, caption, type);
    g_counting = counting;
    return answer;
}

} // namespace

void* operator new(std::size_t size) {
    if (g_counting && ++g_allocations == g_failAt) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

namespace {

using eolwise::LineEndingMode;

using RewriteAllocationTest = RewriteFixture;

// After each, the saved bytes are in the document (or it holds their conversion, once the last
// note's write alone failed), the user was told of any other outcome, and no temporary file is
// left.
TEST_F(RewriteAllocationTest, EveryFailingAllocationKeepsTheSavedContent) {
    g_recorder = framework::SetMessageBoxHandler(&RecordUncounted);
    const std::string saved = "one\ntwo\r\nthree\n";
    const std::string converted = "one\r\ntwo\r\nthree\r\n";
    for (bool beside : {false, true}) {
        place_.folder = journalFolder_ + "\\";
        if (beside) {
            WithoutJournalFolder();
        }
        int allocations = 0;
        {
            const std::string path = Document("sweep.txt", saved);
            const CountedAllocations counted(0);
            Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
            allocations = g_allocations;
        }
        ASSERT_GT(allocations, 0) << "operator new is not the one this program replaced";
        for (int n = 1; n <= allocations; ++n) {
            SCOPED_TRACE(std::string(beside ? "beside" : "journal folder") + ", allocation #" +
                         std::to_string(n) + " of " + std::to_string(allocations) + " failing");
            messages_.clear();
            const std::string path = Document("sweep.txt", saved);
            {
                const CountedAllocations counted(n);
                Save(path.c_str(), eolwise::SaveTransform{LineEndingMode::Windows}, place_);
            }
            const std::string content = ReadWholeFile(path);
            EXPECT_TRUE(content == saved || content == converted)
                << "the document holds [" << content << "]; " << MessageTexts();
            if (content != converted) {
                EXPECT_FALSE(messages_.boxes().empty()) << "a failure went unreported";
            }
            for (const std::string& file : TemporaryFiles()) {
                ADD_FAILURE() << "left behind: " << file << "; " << MessageTexts();
                SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(file.c_str());
            }
        }
    }
    framework::SetMessageBoxHandler(g_recorder);
}

} // namespace
