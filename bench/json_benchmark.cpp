// Parse and write throughput of PnJson beside RapidJSON and nlohmann::json on the same texts:
// a configuration of 50 layers and a record of 10,000 layers, both in the record layout.
// Throughput counts the bytes of the UTF-16 text for every library (nlohmann reads and writes
// the same text in UTF-8).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <nlohmann/json.hpp>

#include "json/value.h"
#include "platform/text_conversion.h"

namespace {

using RapidEncoding = rapidjson::UTF16<char16_t>;
using RapidDocument = rapidjson::GenericDocument<RapidEncoding>;
using RapidBuffer = rapidjson::GenericStringBuffer<RapidEncoding>;
using RapidWriter = rapidjson::PrettyWriter<RapidBuffer, RapidEncoding, RapidEncoding>;

std::u16string Number(int value) {
    std::u16string text;
    for (const char digit : std::to_string(value)) {
        text.push_back(static_cast<char16_t>(digit));
    }
    return text;
}

// Layers as the engine writes them: an id, a version, the consistent flag and three strategies
// whose percentages add up to 100, one of them hit. Every fourth layer has a strategy name
// outside ASCII, as product names of the maker often are.
std::u16string RecordText(int layerCount) {
    PnJson::Document document;
    for (int layer = 0; layer < layerCount; ++layer) {
        PnJson::Handle entry = document.Element(layer);
        entry.Member(u"id").SetString((u"layer_" + Number(100000 + layer)).c_str());
        entry.Member(u"ver").SetInt(layer % 7 + 1);
        entry.Member(u"consistent").SetInt(layer % 2);
        PnJson::Handle strategies = entry.Member(u"strategies");
        static constexpr int percentages[] = {50, 30, 20};
        for (int strategy = 0; strategy < 3; ++strategy) {
            PnJson::Handle item = strategies.Element(strategy);
            item.Member(u"id").SetInt(layer * 10 + strategy);
            const std::u16string name = (layer % 4 == 0 && strategy == 0)
                                            ? u"\u5bf9\u7167\u7ec4 " + Number(layer)
                                            : u"variant " + Number(strategy) + u"/" + Number(layer);
            item.Member(u"name").SetString(name.c_str());
            item.Member(u"percentage").SetInt(percentages[strategy]);
            item.Member(u"hit").SetInt(strategy == layer % 3 ? 1 : 0);
        }
    }
    return document.ToText();
}

const std::u16string& Text(int layerCount) {
    static const std::u16string configuration = RecordText(50);
    static const std::u16string record = RecordText(10000);
    return layerCount == 50 ? configuration : record;
}

const std::string& Utf8Text(int layerCount) {
    static const std::string configuration = lumenpyx::platform::EncodeUtf8(Text(50));
    static const std::string record = lumenpyx::platform::EncodeUtf8(Text(10000));
    return layerCount == 50 ? configuration : record;
}

// One array of that many numbers on one line each, as a long list of ids would be written.
const std::u16string& NumbersText(int count) {
    static std::map<int, std::u16string> texts;
    std::u16string& text = texts[count];
    if (text.empty()) {
        text = u"[";
        for (int number = 0; number < count; ++number) {
            text += (number == 0 ? u"\r\n    " : u", \r\n    ") + Number(number * 7919 % 1000003);
        }
        text += u"\r\n]";
    }
    return text;
}

// Bytes the allocator holds for the program, mapped chunks included (glibc).
std::size_t BytesHeld() {
    const struct mallinfo2 held = mallinfo2();
    return held.uordblks + held.hblkhd;
}

// The bytes each kept document holds, as the counter "tree_bytes": taken outside the timing,
// from the allocator's figures before the first parse and after the last.
template <typename Documents>
void SetTreeBytes(benchmark::State& state, std::size_t heldBefore, const Documents& documents) {
    const std::size_t kept = documents.size();
    const std::size_t heldAfter = BytesHeld();
    state.counters["tree_bytes"] =
        kept == 0 || heldAfter < heldBefore
            ? 0.0
            : static_cast<double>(heldAfter - heldBefore) / static_cast<double>(kept);
}

void SetThroughput(benchmark::State& state, const std::u16string& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size() * sizeof(char16_t)));
}

void PnJsonParse(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PnJson::Document document;
        benchmark::DoNotOptimize(document.Parse(text.c_str()));
    }
    SetThroughput(state, text);
}

// As a file's text is parsed: its length is known, so the parse does not measure it first.
void PnJsonParseLengthKnown(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PnJson::Document document;
        benchmark::DoNotOptimize(
            document.Parse(text.c_str(), static_cast<std::int32_t>(text.size())));
    }
    SetThroughput(state, text);
}

// The parse alone, with the tree's destruction outside the timing: what the many small
// allocations of the owned tree cost on the way out.
void PnJsonParseWithoutTeardown(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto* document = new PnJson::Document;
        benchmark::DoNotOptimize(document->Parse(text.c_str()));
        state.PauseTiming();
        delete document;
        state.ResumeTiming();
    }
    SetThroughput(state, text);
}

// Twice the numbers should take twice the time: the array is sized once, not grown step by
// step. Every parse takes memory fresh from the system, as the one parse of a file in a process
// does: the documents are kept to the end of the run, so that the allocator cannot hand one
// tree's memory to the next, which it does for the smaller text only and so hides the growth.
void PnJsonParseNumbers(benchmark::State& state) {
    const std::u16string& text = NumbersText(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<PnJson::Document>> documents;
    for (auto _ : state) {
        documents.push_back(std::make_unique<PnJson::Document>());
        benchmark::DoNotOptimize(documents.back()->Parse(text.c_str()));
    }
    SetThroughput(state, text);
}

void RapidJsonParse(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RapidDocument document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    SetThroughput(state, text);
}

// The parse of the 10,000-layer record as a process parses its one file: every document is
// kept to the end of the run, so each parse meets memory fresh from the system instead of the
// previous tree's, which the allocator keeps for the smaller tree of RapidJSON only.
void PnJsonParseFreshMemory(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    std::vector<std::unique_ptr<PnJson::Document>> documents;
    documents.reserve(static_cast<std::size_t>(state.max_iterations));
    const std::size_t heldBefore = BytesHeld();
    for (auto _ : state) {
        documents.push_back(std::make_unique<PnJson::Document>());
        benchmark::DoNotOptimize(
            documents.back()->Parse(text.c_str(), static_cast<std::int32_t>(text.size())));
    }
    SetTreeBytes(state, heldBefore, documents);
    SetThroughput(state, text);
}

// RapidJSON's parse with every document kept to the end of the run, as PnJson's above.
void ParseWithRapidJsonOnFreshMemory(benchmark::State& state, const std::u16string& text) {
    std::vector<std::unique_ptr<RapidDocument>> documents;
    documents.reserve(static_cast<std::size_t>(state.max_iterations));
    const std::size_t heldBefore = BytesHeld();
    for (auto _ : state) {
        documents.push_back(std::make_unique<RapidDocument>());
        documents.back()->Parse(text.c_str());
        benchmark::DoNotOptimize(documents.back()->HasParseError());
    }
    SetTreeBytes(state, heldBefore, documents);
    SetThroughput(state, text);
}

void RapidJsonParseFreshMemory(benchmark::State& state) {
    ParseWithRapidJsonOnFreshMemory(state, Text(static_cast<int>(state.range(0))));
}

// The same texts and the same fresh memory for RapidJSON: where its ratio also exceeds two, the
// growth is the caches', not the parse's.
void RapidJsonParseNumbers(benchmark::State& state) {
    ParseWithRapidJsonOnFreshMemory(state, NumbersText(static_cast<int>(state.range(0))));
}

void NlohmannParse(benchmark::State& state) {
    const auto layerCount = static_cast<int>(state.range(0));
    const std::string& text = Utf8Text(layerCount);
    for (auto _ : state) {
        nlohmann::json document = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(document.size());
    }
    SetThroughput(state, Text(layerCount));
}

void PnJsonWrite(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    PnJson::Document document;
    if (document.Parse(text.c_str()) == 0) {
        state.SkipWithError("the text does not parse");
        return;
    }
    for (auto _ : state) {
        const std::u16string written = document.ToText();
        benchmark::DoNotOptimize(written.data());
    }
    SetThroughput(state, text);
}

// RapidJSON's write into its buffer; with intoString also the copy into a std::u16string of the
// text written, which ToText must answer.
template <bool intoString>
void WriteWithRapidJson(benchmark::State& state) {
    const std::u16string& text = Text(static_cast<int>(state.range(0)));
    RapidDocument document;
    document.Parse(text.c_str());
    for (auto _ : state) {
        RapidBuffer buffer;
        RapidWriter writer(buffer);
        document.Accept(writer);
        if constexpr (intoString) {
            // GetSize counts bytes.
            const std::u16string written(buffer.GetString(), buffer.GetSize() / sizeof(char16_t));
            benchmark::DoNotOptimize(written.data());
        } else {
            benchmark::DoNotOptimize(buffer.GetString());
        }
    }
    SetThroughput(state, text);
}

void RapidJsonWrite(benchmark::State& state) {
    WriteWithRapidJson<false>(state);
}

void RapidJsonWriteToString(benchmark::State& state) {
    WriteWithRapidJson<true>(state);
}

void NlohmannWrite(benchmark::State& state) {
    const auto layerCount = static_cast<int>(state.range(0));
    const nlohmann::json document = nlohmann::json::parse(Utf8Text(layerCount));
    for (auto _ : state) {
        const std::string written = document.dump(4);
        benchmark::DoNotOptimize(written.data());
    }
    SetThroughput(state, Text(layerCount));
}

BENCHMARK(PnJsonParse)->Arg(50)->Arg(10000);
BENCHMARK(PnJsonParseLengthKnown)->Arg(50)->Arg(10000);
BENCHMARK(PnJsonParseWithoutTeardown)->Arg(50)->Arg(10000);
// The arrays of numbers, each size twice the one before, so that every step of growth shows.
void NumberCounts(benchmark::internal::Benchmark* run) {
    for (const int count : {100000, 200000, 400000, 800000}) {
        run->Arg(count);
    }
    run->Iterations(8)->Unit(benchmark::kMillisecond);
}

BENCHMARK(PnJsonParseNumbers)->Apply(NumberCounts);
BENCHMARK(RapidJsonParseNumbers)->Apply(NumberCounts);
BENCHMARK(RapidJsonParse)->Arg(50)->Arg(10000);
BENCHMARK(PnJsonParseFreshMemory)->Arg(10000)->Iterations(8);
BENCHMARK(RapidJsonParseFreshMemory)->Arg(10000)->Iterations(8);
BENCHMARK(NlohmannParse)->Arg(50)->Arg(10000);
BENCHMARK(PnJsonWrite)->Arg(50)->Arg(10000);
BENCHMARK(RapidJsonWrite)->Arg(50)->Arg(10000);
BENCHMARK(RapidJsonWriteToString)->Arg(50)->Arg(10000);
BENCHMARK(NlohmannWrite)->Arg(50)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
