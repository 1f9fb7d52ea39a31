#include "engine/record_bytes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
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

// No unit of a text takes more than the six bytes of a hex escape; no number more than a sign
// and ten digits.
constexpr std::size_t longestBytesPerUnit = 6;
constexpr std::size_t longestDecimal = 11;

constexpr std::size_t LargestQuotedBytes(const std::u16string& text) {
    return 2 + text.size() * longestBytesPerUnit;
}

// The most bytes a layer and the separator before it may take, counted from the lengths of its
// texts alone.
std::size_t LargestLayerBytes(const LayerEntry& layer) {
    constexpr std::size_t layerLiterals =
        betweenElements.size() + layerStart.size() + beforeLayerId.size() +
        beforeStrategies.size() +
        std::max(noStrategies.size(), strategiesStart.size() + strategiesEnd.size()) +
        beforeVer.size() + layerEnd.size() + 2 * longestDecimal;
    constexpr std::size_t strategyLiterals =
        betweenElements.size() + strategyStart.size() + beforeStrategyId.size() +
        beforeName.size() + beforePercentage.size() + strategyEnd.size() + 3 * longestDecimal;
    std::size_t largest = layerLiterals + LargestQuotedBytes(layer.id);
    for (const StrategyEntry& strategy : layer.strategies) {
        largest += strategyLiterals + LargestQuotedBytes(strategy.name);
    }
    return largest;
}

// Writes the bytes of a layout through a pointer, into room known to hold them.
class UncheckedBytes {
  public:
    explicit UncheckedBytes(char* start) : next(start) {}
    void Literal(std::string_view text) {
        std::memcpy(next, text.data(), text.size());
        next += text.size();
    }
    void Quoted(std::u16string_view text) { next = PnJson::WriteQuotedUtf8(next, text); }
    void Decimal(std::int32_t number) { next = PnJson::WriteDecimal(next, number); }

    char* next;
};

// Writes the bytes of a layout into pieces that grow to the largest size, looking at the room
// left before each literal, text and number, and hands each piece to the sink once full. A literal,
// or a text longer than a whole piece, is split across pieces where it meets a piece's end.
class CheckedBytes {
  public:
    CheckedBytes(platform::ByteSink& destination, std::size_t chunkBytes)
        : sink(destination),
          largest(std::max(chunkBytes, smallestRecordChunkBytes)),
          capacity(std::min(largest, firstRecordChunkBytes)),
          chunk(new char[capacity]),
          next(chunk.get()),
          end(chunk.get() + capacity) {}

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
        // The text is counted only when the piece may lack room for it.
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

    // Room for this many bytes at once, in the current piece or, after it is handed over, in a
    // fresh one; empty when a whole piece is too small.
    std::optional<UncheckedBytes> Reserve(std::size_t bytes) {
        if (bytes > Room()) {
            HandOver();
        }
        if (bytes > Room()) {
            return std::nullopt;
        }
        return UncheckedBytes(next);
    }
    // Takes back the room after what was written through Reserve's answer.
    void Reserved(const UncheckedBytes& written) { next = written.next; }

    // False once the sink has refused a piece: nothing more is laid out for it.
    bool Going() const { return going; }
    // Hands over the last, partly filled piece; false when the sink refused one.
    bool Finish() {
        Deliver();
        return going;
    }

  private:
    std::size_t Room() const { return static_cast<std::size_t>(end - next); }
    void Deliver() {
        const std::string_view piece(chunk.get(), static_cast<std::size_t>(next - chunk.get()));
        if (going && !piece.empty()) {
            going = sink.Take(piece);
        }
        next = chunk.get();
    }
    // Delivers the piece and starts the next.
    void HandOver() {
        Deliver();
        if (capacity < largest) {
            // The piece handed over is the sink's now: the next one need not keep it.
            capacity = std::min(largest, 2 * capacity);
            chunk.reset();
            chunk.reset(new char[capacity]);
            end = chunk.get() + capacity;
        }
        next = chunk.get();
    }

    platform::ByteSink& sink;
    std::size_t largest;
    std::size_t capacity;
    // Not zeroed: every byte handed over is written first.
    std::unique_ptr<char[]> chunk;
    char* next;
    char* end;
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

// A layer, after the separator when it is not the first.
template <class Bytes>
void LayOutLayer(const LayerEntry& layer, bool first, Bytes& bytes) {
    if (!first) {
        bytes.Literal(betweenElements);
    }
    bytes.Literal(layerStart);
    bytes.Decimal(layer.consistent);
    bytes.Literal(beforeLayerId);
    bytes.Quoted(TextAsStored(layer.id));
    bytes.Literal(beforeStrategies);
    LayOutStrategies(layer, bytes);
    bytes.Literal(beforeVer);
    bytes.Decimal(layer.ver);
    bytes.Literal(layerEnd);
}

// Each layer is written without a look at the room left when the piece has room for the most it
// may take, which all but the largest layers and those at a piece's end find.
void LayOutRecord(const LayerTable& layers, CheckedBytes& bytes) {
    bytes.Literal(PnJson::utf8ByteOrderMark);
    bytes.Literal(recordStart);
    for (auto layer = layers.begin(); layer != layers.end() && bytes.Going(); ++layer) {
        const bool first = layer == layers.begin();
        if (std::optional<UncheckedBytes> room = bytes.Reserve(LargestLayerBytes(layer->second))) {
            LayOutLayer(layer->second, first, *room);
            bytes.Reserved(*room);
        } else {
            LayOutLayer(layer->second, first, bytes);
        }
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
    CheckedBytes bytes(sink, chunkSize);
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
