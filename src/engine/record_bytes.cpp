#include "engine/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/document_schema.h"
#include "engine/record_layout.h"
#include "json/files.h"
#include "json/utf8_writer.h"

namespace lumenpyx {
namespace {

using namespace recordLayout;

// A text as the tree stores it: SetString takes it as a C string, up to its first zero unit.
std::u16string_view TextAsStored(const std::u16string& text) {
    return std::u16string_view(text.c_str());
}

// The bytes of a layout in pieces of a fixed size, each handed to the sink once full. A quoted
// text or a number is written whole into the piece when it fits; otherwise the piece goes first,
// and a text longer than a whole piece is written beside it and copied in part by part.
class ChunkedBytes {
  public:
    ChunkedBytes(platform::ByteSink& destination, std::size_t chunkBytes)
        : sink(destination),
          capacity(std::max(chunkBytes, smallestRecordChunkBytes)),
          chunk(new char[capacity]),
          next(chunk.get()) {}

    void Literal(std::string_view text) {
        while (text.size() > Room()) {
            const std::size_t part = Room();
            std::memcpy(next, text.data(), part);
            next += part;
            text.remove_prefix(part);
            HandOver();
        }
        std::memcpy(next, text.data(), text.size());
        next += text.size();
    }
    void Quoted(std::u16string_view text) {
        // No unit takes more than the six bytes of a hex escape, so the text is counted only when
        // the piece may lack room for it.
        if (2 + text.size() * longestBytesPerUnit > Room()) {
            const std::size_t length = PnJson::QuotedUtf8Length(text);
            if (length > Room()) {
                HandOver();
            }
            if (length > Room()) {
                std::string whole(length, '\0');
                PnJson::WriteQuotedUtf8(whole.data(), text);
                Literal(whole);
                return;
            }
        }
        next = PnJson::WriteQuotedUtf8(next, text);
    }
    void Decimal(std::int32_t number) {
        if (Room() < longestDecimal) {
            HandOver();
        }
        next = PnJson::WriteDecimal(next, number);
    }

    // False once the sink has refused a piece: nothing more is laid out for it.
    bool Going() const { return going; }
    // Hands over the last, partly filled piece; false when the sink refused one.
    bool Finish() {
        HandOver();
        return going;
    }

  private:
    static constexpr std::size_t longestBytesPerUnit = 6;
    static constexpr std::size_t longestDecimal = 11;

    std::size_t Room() const { return capacity - static_cast<std::size_t>(next - chunk.get()); }
    void HandOver() {
        const std::string_view piece(chunk.get(), static_cast<std::size_t>(next - chunk.get()));
        if (going && !piece.empty()) {
            going = sink.Take(piece);
        }
        next = chunk.get();
    }

    platform::ByteSink& sink;
    std::size_t capacity;
    // Not zeroed: every byte handed over is written first.
    std::unique_ptr<char[]> chunk;
    char* next;
    bool going = true;
};

template <class Bytes>
void LayOutStrategies(const LayerEntry& layer, Bytes& bytes) {
    if (layer.strategies.empty()) {
        bytes.Literal(noStrategies);
        return;
    }
    bytes.Literal(strategiesStart);
    for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
        const StrategyEntry& strategy = layer.strategies[index];
        if (index > 0) {
            bytes.Literal(betweenElements);
        }
        bytes.Literal(strategyStart);
        bytes.Decimal(strategy.hit);
        bytes.Literal(beforeStrategyId);
        bytes.Decimal(strategy.id);
        bytes.Literal(beforeName);
        bytes.Quoted(TextAsStored(strategy.name));
        bytes.Literal(beforePercentage);
        bytes.Decimal(strategy.percentage);
        bytes.Literal(strategyEnd);
    }
    bytes.Literal(strategiesEnd);
}

template <class Bytes>
void LayOutRecord(const LayerTable& layers, Bytes& bytes) {
    bytes.Literal(PnJson::utf8ByteOrderMark);
    bytes.Literal(recordStart);
    for (auto layer = layers.begin(); layer != layers.end() && bytes.Going(); ++layer) {
        if (layer != layers.begin()) {
            bytes.Literal(betweenElements);
        }
        bytes.Literal(layerStart);
        bytes.Decimal(layer->second.consistent);
        bytes.Literal(beforeLayerId);
        bytes.Quoted(TextAsStored(layer->second.id));
        bytes.Literal(beforeStrategies);
        LayOutStrategies(layer->second, bytes);
        bytes.Literal(beforeVer);
        bytes.Decimal(layer->second.ver);
        bytes.Literal(layerEnd);
    }
    bytes.Literal(recordEnd);
}

}  // namespace

RecordByteSource::RecordByteSource(const LayerTable& table, std::size_t chunkBytes)
    : layers(table), chunkSize(chunkBytes) {}

bool RecordByteSource::WriteTo(platform::ByteSink& sink) const {
    if (layers.empty()) {
        return true;
    }
    ChunkedBytes bytes(sink, chunkSize);
    LayOutRecord(layers, bytes);
    return bytes.Finish();
}

std::string UnreportedRecordBytes(const LayerTable& layers) {
    platform::CollectedBytes collected;
    RecordByteSource(layers).WriteTo(collected);
    return std::move(collected.bytes);
}

void ReportRecordedStrategies(const LayerTable& layers) {
    for (const auto& [id, layer] : layers) {
        for (const StrategyEntry& strategy : layer.strategies) {
            ReportWrittenStrategy(layer, strategy);
        }
    }
}

std::string RecordBytes(const LayerTable& layers) {
    std::string bytes = UnreportedRecordBytes(layers);
    ReportRecordedStrategies(layers);
    return bytes;
}

}  // namespace lumenpyx
