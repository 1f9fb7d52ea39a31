/*
 * Gives tests a fake reporter client and keeps what it was told. The fixture's constructor empties
 * the records, makes itself the active fixture and registers a library whose export hands out a
 * new client. Each recorded client call becomes one text in a shared list, and Init also samples
 * the active fixture's log and file locks. The records live outside the fixture, so they outlast
 * it and stay readable until the next fixture is built.
 */
#include "engine_fixture.h"

#include <mutex>

#include "diagnostics/diagnostic_log.h"
#include "lumenpyx/quill_client.h"

namespace lumenpyx::testing {
namespace {

// Held for every write to the three vectors below. The accessors return plain references without
// it, so read them only when no client can still be running.
std::mutex callsMutex;
ReporterCalls calls;
std::vector<std::size_t> logLineCountsAtInit;
std::vector<std::size_t> heldLockCountsAtInit;
// The fixture whose log the fake reporter looks at while it is called.
const EngineFixture* activeFixture = nullptr;

// Keeps the low byte of each unit, so only ASCII names and values come through unchanged. The text
// must not be null and must end in a zero unit.
std::string Narrow(const QuillChar* text) {
    std::string narrow;
    for (; *text != 0; ++text) {
        narrow.push_back(static_cast<char>(*text));
    }
    return narrow;
}

void Record(std::string call) {
    std::lock_guard<std::mutex> guard(callsMutex);
    calls.push_back(std::move(call));
}

class FakeClient final : public IQuillClient2 {
  public:
    // The Reserved methods answer 0 without recording, so a call to one leaves no trace in the
    // list.
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved0() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Init() override {
        Record("Init");
        if (activeFixture != nullptr) {
            // Both counts are taken before the mutex, so it is not held while the log is read and
            // parsed. Record has already released it by now, which matters because std::mutex
            // cannot be locked twice by one thread.
            const std::size_t count = activeFixture->LogLines().size();
            const std::size_t heldLocks = activeFixture->Platform().HeldLockCount();
            std::lock_guard<std::mutex> guard(callsMutex);
            logLineCountsAtInit.push_back(count);
            heldLockCountsAtInit.push_back(heldLocks);
        }
        return 1;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Release() override {
        Record("Release");
        // The client owns itself: it comes from new in FakeGetExportInterface, and the caller must
        // not touch it after Release.
        delete this;
        return 0;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved3() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved4() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL AddInt(const QuillChar* name, std::int32_t value) override {
        // Name and value are joined by single spaces, so a name "id" with the value 7 is recorded
        // as "AddInt id 7".
        Record("AddInt " + Narrow(name) + " " + std::to_string(value));
        return 1;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL AddString(const QuillChar* name,
                                                  const QuillChar* value) override {
        Record("AddString " + Narrow(name) + " " + Narrow(value));
        return 1;
    }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved7() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved8() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved9() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved10() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved11() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved12() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved13() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved14() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved15() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved16() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved17() override { return 0; }
    std::int32_t LUMENPYX_QUILL_STDCALL SetFormat(const QuillChar* declaration) override {
        Record("SetFormat " + Narrow(declaration));
        return 1;
    }
};

IQuillClient2* LUMENPYX_QUILL_CDECL FakeGetExportInterface(const QuillChar*) {
    return new FakeClient;
}

}  // namespace

// Saves the log switch and the active fixture before changing either, so that a fixture built
// inside another's lifetime can put them back. The records are not saved: an inner fixture clears
// the outer one's.
EngineFixture::EngineFixture()
    : scope(memory), previousLogEnabled(logEnabled), previousActive(activeFixture) {
    {
        std::lock_guard<std::mutex> guard(callsMutex);
        calls.clear();
        logLineCountsAtInit.clear();
        heldLockCountsAtInit.clear();
    }
    activeFixture = this;
    memory.SetExecutablePath(std::u16string(hostDirectory) + u"host.exe");
    memory.AddDirectory(std::u16string(hostDirectory) + u"log");
    memory.AddLoadedModule(
        u"rquill.dll", {{"GetExportInterface", reinterpret_cast<void*>(&FakeGetExportInterface)}});
    DiagnosticLog::ResetForTesting();
    logEnabled = 1;
}

EngineFixture::~EngineFixture() {
    // The body runs before the members are destroyed, so memory and scope still exist during the
    // reset.
    activeFixture = previousActive;
    DiagnosticLog::ResetForTesting();
    logEnabled = previousLogEnabled;
}

std::vector<std::u16string> EngineFixture::LogLines() const {
    std::vector<std::u16string> lines;
    const auto bytes = memory.FileBytes(std::u16string(hostDirectory) + u"log\\lumenpyx.log");
    // Without a log file the answer is an empty list, which Init counts as 0 statements.
    if (!bytes) {
        return lines;
    }
    // Every statement line carries the prefix "YYYY-MM-DD hh:mm:ss|~tid| ".
    std::size_t start = 0;
    while (start < bytes->size()) {
        std::size_t end = bytes->find("\r\n", start);
        // A last line without a line end runs to the end of the bytes; start then lands past the
        // size and the loop stops.
        if (end == std::string::npos) {
            end = bytes->size();
        }
        const std::string line = bytes->substr(start, end - start);
        // The bar after the time is followed by "~", so the first "| " is the one closing the
        // prefix: in "...|~17| go" the statement is "go". A later "| " inside the statement is
        // kept.
        const std::size_t bar = line.find("| ");
        // The length test comes first because it makes line[4] valid. Lines without the date's
        // dash there are not counted as statements.
        if (line.size() > 20 && line[4] == '-' && bar != std::string::npos) {
            lines.emplace_back(line.begin() + static_cast<std::ptrdiff_t>(bar + 2), line.end());
        }
        start = end + 2;
    }
    return lines;
}

const ReporterCalls& EngineFixture::Calls() {
    return calls;
}

const std::vector<std::size_t>& EngineFixture::LogLineCountsAtInit() {
    return logLineCountsAtInit;
}

const std::vector<std::size_t>& EngineFixture::HeldLockCountsAtInit() {
    return heldLockCountsAtInit;
}

}  // namespace lumenpyx::testing
