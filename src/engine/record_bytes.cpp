#include "engine/record_bytes.h"

#include <cstring>
#include <string_view>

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

// Counts the bytes of a layout.
class MeasuredBytes {
  public:
    void Literal(std::string_view text) { length += text.size(); }
    void Quoted(std::u16string_view text) { length += PnJson::QuotedUtf8Length(text); }
    void Decimal(std::int32_t number) { length += PnJson::DecimalLength(number); }

    std::size_t length = 0;
};

// Writes the bytes of a layout into storage measured for them.
class WrittenBytes {
  public:
    explicit WrittenBytes(char* start) : next(start) {}
    void Literal(std::string_view text) {
        std::memcpy(next, text.data(), text.size());
        next += text.size();
    }
    void Quoted(std::u16string_view text) { next = PnJson::WriteQuotedUtf8(next, text); }
    void Decimal(std::int32_t number) { next = PnJson::WriteDecimal(next, number); }

  private:
    char* next;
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
    for (auto layer = layers.begin(); layer != layers.end(); ++layer) {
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

std::string UnreportedRecordBytes(const LayerTable& layers) {
    if (layers.empty()) {
        return {};
    }
    MeasuredBytes measured;
    LayOutRecord(layers, measured);
    std::string bytes(measured.length, '\0');
    WrittenBytes written(bytes.data());
    LayOutRecord(layers, written);
    return bytes;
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
