// The development reporter's client: it gathers one record and, at Release, appends it as one
// JSON object per line to the spool file. Every slot call can be traced, in order, to a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumenpyx/quill_client.h"

namespace rquill {

// What the environment asks of a client, read when the client is created.
struct ClientSettings {
    std::string spoolPath;        // RQUILL_SPOOL, else "rquill-spool.jsonl" beside the library
    std::string tracePath;        // RQUILL_TRACE; empty: no trace
    std::int32_t initResult = 1;  // RQUILL_INIT_RESULT
};

ClientSettings SettingsFromEnvironment();

// Appends one line to the trace file, when there is one.
void Trace(const std::string& tracePath, const std::string& line);

class ReporterClient final : public IQuillClient2 {
  public:
    explicit ReporterClient(ClientSettings settings);

    std::int32_t LUMENPYX_QUILL_STDCALL Reserved0() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Init() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Release() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved3() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved4() override;
    std::int32_t LUMENPYX_QUILL_STDCALL AddInt(const QuillChar* name, std::int32_t value) override;
    std::int32_t LUMENPYX_QUILL_STDCALL AddString(const QuillChar* name,
                                                  const QuillChar* value) override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved7() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved8() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved9() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved10() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved11() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved12() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved13() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved14() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved15() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved16() override;
    std::int32_t LUMENPYX_QUILL_STDCALL Reserved17() override;
    std::int32_t LUMENPYX_QUILL_STDCALL SetFormat(const QuillChar* declaration) override;

  private:
    std::int32_t Unused(int slot);
    void TraceCall(int slot, const std::string& operation, const std::string& arguments = {});
    void AppendRecordToSpool();

    ClientSettings settings;
    bool initialised = false;
    std::string declaration;  // UTF-8
    // Each field as a JSON array of its name and value, in the order given.
    std::vector<std::string> fields;
};

}  // namespace rquill
