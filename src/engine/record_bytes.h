// The record file's bytes written straight from the layer table: the bytes Document::SaveFile
// writes for the document that WriteLayer builds from the table, without that document or its
// UTF-16 text; a save lays them out piece by piece and holds the table and one piece alone.
#pragma once

#include <cstddef>
#include <string>

#include "engine/layer_entry.h"
#include "platform/platform.h"

namespace lumenpyx {

// The pieces a record is handed over in: each is written as it fills, so a save holds one
// piece of the bytes at a time. The first is at most firstRecordChunkBytes and each next one
// twice the one before, up to the largest, so that a small record holds no more than it needs.
inline constexpr std::size_t recordChunkBytes = 64 * 1024;
inline constexpr std::size_t firstRecordChunkBytes = 4 * 1024;
// The smallest piece a source is made with: room for a number or a short literal whole.
inline constexpr std::size_t smallestRecordChunkBytes = 16;

// The bytes of UnreportedRecordBytes, laid out in pieces of at most chunkBytes (growing to it
// from firstRecordChunkBytes) and handed over as each fills. Reports nothing. The table must
// outlive the source and stay unchanged while it writes.
class RecordByteSource final : public platform::ByteSource {
  public:
    explicit RecordByteSource(const LayerTable& table, std::size_t chunkBytes = recordChunkBytes);

    bool WriteTo(platform::ByteSink& sink) const override;

  private:
    const LayerTable& layers;
    std::size_t chunkSize;
};

// The mark and the record's UTF-8 text, in table order, in the writer's layout. Empty for an
// empty table, as the text of a document without a root is. Reports nothing.
std::string UnreportedRecordBytes(const LayerTable& layers);

// Reports and logs each strategy of the table, in the order WriteLayer reports and logs them
// while the tree is built: table order, each layer's strategies in turn.
void ReportRecordedStrategies(const LayerTable& layers);

// UnreportedRecordBytes, with each strategy reported and logged as ReportRecordedStrategies
// does: what saving the document WriteLayer builds says and writes.
std::string RecordBytes(const LayerTable& layers);

}  // namespace lumenpyx
