// The record laid out in pieces: the same bytes as the document tree saves, whatever the size of
// the pieces and wherever a text, an escape or a number meets a piece's end; and a sink that
// refuses a piece stops the layout there.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/document_schema.h"
#include "engine/record_bytes.h"
#include "engine_fixture.h"
#include "json/value.h"

namespace lumenpyx {
namespace {

constexpr const char16_t* recordPath = u"C:\\work\\data\\pyxrecord.json";

// Every piece, in order; refuses the piece of the number given, if any (counted from 1).
class PieceSink final : public platform::ByteSink {
  public:
    explicit PieceSink(std::size_t refusedPiece = 0) : refused(refusedPiece) {}

    bool Take(std::string_view piece) override {
        pieces.emplace_back(piece);
        return pieces.size() != refused;
    }

    std::string Whole() const {
        std::string whole;
        for (const std::string& piece : pieces) {
            whole += piece;
        }
        return whole;
    }

    std::vector<std::string> pieces;

  private:
    std::size_t refused;
};

// The record the document tree saves for the table (WriteLayer, then SaveFile).
std::string SavedThroughTheTree(const LayerTable& layers) {
    testing::EngineFixture fixture;
    PnJson::Document document;
    int index = 0;
    for (const auto& [id, layer] : layers) {
        WriteLayer(layer, document.Element(index++));
    }
    document.SaveFile(recordPath);
    return fixture.Platform().FileBytes(recordPath).value_or("<not saved>");
}

LayerEntry Layer(const std::u16string& id, std::int32_t strategies = 1) {
    LayerEntry layer;
    layer.id = id;
    layer.ver = -2147483647 - 1;
    layer.consistent = 1;
    for (std::int32_t index = 0; index < strategies; ++index) {
        layer.strategies.push_back({2147483647 - index, index % 2, u"s\"" + id, 50});
    }
    return layer;
}

// Pieces of the size asked for, the last one shorter, none empty; in all the tree's bytes.
void ExpectPiecesOfTheTreesBytes(const LayerTable& layers, std::size_t chunkBytes) {
    SCOPED_TRACE("pieces of " + std::to_string(chunkBytes));
    PieceSink sink;
    ASSERT_TRUE(RecordByteSource(layers, chunkBytes).WriteTo(sink));
    EXPECT_EQ(sink.Whole(), SavedThroughTheTree(layers));
    for (const std::string& piece : sink.pieces) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), chunkBytes);
    }
}

// Ids of escapes and characters of every UTF-8 length, after padding of every length up to a
// piece and a half, so that each of them meets a piece's end at each of its bytes.
TEST(RecordByteSourceTest, EscapesAndCharactersAcrossEveryPieceEnd) {
    const std::u16string awkward = u"\"\\\x01\t\u00e9\u4e2d\U0001F600\xd800/";
    for (const std::size_t chunkBytes : {std::size_t{16}, std::size_t{61}, std::size_t{64}}) {
        for (std::size_t padding = 0; padding < chunkBytes * 3 / 2; ++padding) {
            LayerTable layers;
            layers[u"a"] = Layer(std::u16string(padding, u'p') + awkward);
            layers[u"b"] = Layer(awkward + std::u16string(padding, u'q'), 0);
            ExpectPiecesOfTheTreesBytes(layers, chunkBytes);
        }
    }
}

// A record of many pieces, and one whose layer is larger than a whole piece: an id and a
// strategy name longer than a piece, of plain and of escaped units.
TEST(RecordByteSourceTest, ManyPiecesAndLayersLargerThanAPiece) {
    LayerTable many;
    for (int index = 0; index < 400; ++index) {
        many[u"layer-" + std::u16string(1, static_cast<char16_t>(u'A' + index % 26)) +
             std::u16string(static_cast<std::size_t>(index % 7), u'\n')] =
            Layer(u"layer-" + std::u16string(static_cast<std::size_t>(index % 13), u'\x1f'), 3);
    }
    LayerTable large;
    large[u"plain"] = Layer(std::u16string(3 * recordChunkBytes, u'x'), 2);
    large[u"escaped"] = Layer(std::u16string(recordChunkBytes, u'\x02'));
    large[u"small"] = Layer(u"small");
    for (const LayerTable* layers : {&many, &large}) {
        for (const std::size_t chunkBytes :
             {std::size_t{100}, std::size_t{4096}, recordChunkBytes}) {
            ExpectPiecesOfTheTreesBytes(*layers, chunkBytes);
        }
    }
    PieceSink sink;
    ASSERT_TRUE(RecordByteSource(large).WriteTo(sink));
    EXPECT_GT(sink.pieces.size(), 4u);
}

// A small record holds a small piece: the pieces grow from the first size to the largest.
TEST(RecordByteSourceTest, PiecesGrowToTheLargest) {
    LayerTable layers;
    for (int index = 0; index < 1000; ++index) {
        const std::string number = std::to_string(index);
        layers[u"layer-" + std::u16string(number.begin(), number.end())] = Layer(u"id", 2);
    }
    PieceSink sink;
    ASSERT_TRUE(RecordByteSource(layers).WriteTo(sink));
    ASSERT_GT(sink.pieces.size(), 6u);
    EXPECT_LE(sink.pieces[0].size(), firstRecordChunkBytes);
    EXPECT_GT(sink.pieces[0].size(), firstRecordChunkBytes / 2);
    std::size_t largest = 0;
    for (const std::string& piece : sink.pieces) {
        EXPECT_LE(piece.size(), recordChunkBytes);
        largest = std::max(largest, piece.size());
    }
    EXPECT_GT(largest, recordChunkBytes / 2);
    EXPECT_EQ(sink.Whole(), SavedThroughTheTree(layers));
}

// A piece size below the smallest is taken as the smallest, which a number always fits.
TEST(RecordByteSourceTest, TooSmallPiecesAreTakenAsTheSmallest) {
    LayerTable layers;
    layers[u"L"] = Layer(u"L", 2);
    for (const std::size_t chunkBytes : {std::size_t{0}, std::size_t{1}, std::size_t{15}}) {
        PieceSink sink;
        ASSERT_TRUE(RecordByteSource(layers, chunkBytes).WriteTo(sink));
        EXPECT_EQ(sink.Whole(), SavedThroughTheTree(layers));
        for (const std::string& piece : sink.pieces) {
            EXPECT_LE(piece.size(), smallestRecordChunkBytes);
        }
    }
}

TEST(RecordByteSourceTest, EmptyTableHandsOverNothing) {
    PieceSink sink;
    EXPECT_TRUE(RecordByteSource(LayerTable()).WriteTo(sink));
    EXPECT_TRUE(sink.pieces.empty());
    EXPECT_EQ(SavedThroughTheTree(LayerTable()), "");
}

// Nothing follows a refused piece, and the source answers false.
TEST(RecordByteSourceTest, RefusedPieceStopsTheBytes) {
    LayerTable layers;
    for (int index = 0; index < 50; ++index) {
        layers[std::u16string(1, static_cast<char16_t>(u'a' + index % 26)) +
               std::u16string(static_cast<std::size_t>(index), u'z')] = Layer(u"id", 2);
    }
    for (const std::size_t refused : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        PieceSink sink(refused);
        EXPECT_FALSE(RecordByteSource(layers, 256).WriteTo(sink));
        EXPECT_EQ(sink.pieces.size(), refused);
    }
}

}  // namespace
}  // namespace lumenpyx
