/*
 * Gathers one record over a series of calls and writes it as a JSON line when the client is
 * released. Init decides whether the record may be kept, SetFormat supplies the declaration, and
 * AddInt and AddString append fields already encoded as JSON. Release joins these parts, appends
 * the line to the spool file and destroys the object. Calls are also written to a trace file when
 * one is configured, each under its slot number.
 */
#include "reporter_client.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <utility>

#include "library_directory.h"
#include "record_text.h"

namespace rquill {
namespace {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// Opens and closes the file for every line, so nothing stays buffered between calls. Binary mode
// keeps the line end a single "\n" on Windows as well. If the file cannot be opened the line is
// dropped silently.
void AppendLine(const std::string& path, const std::string& line) {
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        return;
    }
    const std::string stored = line + "\n";
    std::fwrite(stored.data(), 1, stored.size(), file);
    std::fclose(file);
}

}  // namespace

ClientSettings SettingsFromEnvironment() {
    ClientSettings settings;
    settings.spoolPath = EnvironmentText("RQUILL_SPOOL");
    if (settings.spoolPath.empty()) {
        // An unset and an empty variable are treated alike. If the library's directory is unknown,
        // the bare file name remains and resolves against the current directory.
        settings.spoolPath = LibraryDirectory() + "rquill-spool.jsonl";
    }
    settings.tracePath = EnvironmentText("RQUILL_TRACE");
    const std::string initResult = EnvironmentText("RQUILL_INIT_RESULT");
    if (!initResult.empty()) {
        // Text that is not a number parses as 0, which makes Init refuse; without the variable the
        // default of ClientSettings stands.
        settings.initResult =
            static_cast<std::int32_t>(std::strtol(initResult.c_str(), nullptr, 10));
    }
    return settings;
}

// An empty path switches tracing off.
void Trace(const std::string& tracePath, const std::string& line) {
    if (!tracePath.empty()) {
        AppendLine(tracePath, line);
    }
}

ReporterClient::ReporterClient(ClientSettings clientSettings)
    : settings(std::move(clientSettings)) {}

std::int32_t ReporterClient::Init() {
    TraceCall(1, "Init");
    // A configured result of 0 stands for a refused Init, and Release will then write no record.
    initialised = settings.initResult != 0;
    return settings.initResult;
}

// The record must be written before the delete, since it is built from the members. The object has
// to come from new, and the caller must not touch it after this call.
std::int32_t ReporterClient::Release() {
    TraceCall(2, "Release");
    try {
        AppendRecordToSpool();
    } catch (const std::bad_alloc&) {
        // The record is lost; the caller must not see an exception from another runtime.
    }
    delete this;
    return 0;
}

std::int32_t ReporterClient::AddInt(const QuillChar* name, std::int32_t value) {
    try {
        const std::string nameText = Utf8Of(name);
        const std::string valueText = std::to_string(value);
        TraceCall(5, "AddInt", nameText + "\t" + valueText);
        // The field is stored as finished JSON, such as ["ver",2], with the number unquoted. If
        // memory runs out, 0 is returned and no field is added.
        fields.push_back("[" + JsonString(nameText) + "," + valueText + "]");
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Differs from AddInt in that the value is quoted and escaped as well; a null value is stored as
// an empty string.
std::int32_t ReporterClient::AddString(const QuillChar* name, const QuillChar* value) {
    try {
        const std::string nameText = Utf8Of(name);
        const std::string valueText = Utf8Of(value);
        TraceCall(6, "AddString", nameText + "\t" + valueText);
        fields.push_back("[" + JsonString(nameText) + "," + JsonString(valueText) + "]");
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

std::int32_t ReporterClient::SetFormat(const QuillChar* tableDeclaration) {
    try {
        // A second call replaces the earlier declaration and leaves the fields as they are.
        declaration = Utf8Of(tableDeclaration);
        TraceCall(18, "SetFormat", declaration);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// This and the Reserved methods below each pass their own slot number, so the trace tells which
// one was called.
std::int32_t ReporterClient::Reserved0() {
    return Unused(0);
}
std::int32_t ReporterClient::Reserved3() {
    return Unused(3);
}
std::int32_t ReporterClient::Reserved4() {
    return Unused(4);
}
std::int32_t ReporterClient::Reserved7() {
    return Unused(7);
}
std::int32_t ReporterClient::Reserved8() {
    return Unused(8);
}
std::int32_t ReporterClient::Reserved9() {
    return Unused(9);
}
std::int32_t ReporterClient::Reserved10() {
    return Unused(10);
}
std::int32_t ReporterClient::Reserved11() {
    return Unused(11);
}
std::int32_t ReporterClient::Reserved12() {
    return Unused(12);
}
std::int32_t ReporterClient::Reserved13() {
    return Unused(13);
}
std::int32_t ReporterClient::Reserved14() {
    return Unused(14);
}
std::int32_t ReporterClient::Reserved15() {
    return Unused(15);
}
std::int32_t ReporterClient::Reserved16() {
    return Unused(16);
}
std::int32_t ReporterClient::Reserved17() {
    return Unused(17);
}

// A slot the contract leaves open: traced, so that a test sees a call that should not happen.
std::int32_t ReporterClient::Unused(int slot) {
    // Running out of memory while tracing is swallowed, and the answer is 0 either way.
    try {
        TraceCall(slot, "Reserved" + std::to_string(slot));
    } catch (const std::bad_alloc&) {
    }
    return 0;
}

// Joins the parts with tabs, so AddInt of "ver" and 2 reads 5, AddInt, ver, 2. Without arguments
// there is no trailing tab.
void ReporterClient::TraceCall(int slot, const std::string& operation,
                               const std::string& arguments) {
    std::string line = std::to_string(slot) + "\t" + operation;
    if (!arguments.empty()) {
        line += "\t" + arguments;
    }
    Trace(settings.tracePath, line);
}

// A record is kept only from a client that accepted Init and was given a declaration.
void ReporterClient::AppendRecordToSpool() {
    if (!initialised || declaration.empty()) {
        return;
    }
    // The fields are already JSON and only need commas between them, which gives for example
    // {"declaration":"T","fields":[["ver",2]],"time":1700000000}. The time is the moment of the
    // release, not of the first call.
    std::string line = "{\"declaration\":" + JsonString(declaration) + ",\"fields\":[";
    for (std::size_t index = 0; index < fields.size(); ++index) {
        line += (index == 0 ? "" : ",") + fields[index];
    }
    line += "],\"time\":" + std::to_string(static_cast<long long>(std::time(nullptr))) + "}";
    AppendLine(settings.spoolPath, line);
}

}  // namespace rquill
