/*
 * Checks in-memory edits of a layer record and its writing to a file. ForceStrategy and
 * ResetLayers change the table in place and return std::nullopt on success or a message on
 * refusal, and a refused edit must leave the table as it was. The write test saves through a
 * memory platform and reads the result back with ReadLayerFile.
 */
#include "record_edit.h"

#include <gtest/gtest.h>

#include "layer_file.h"
#include "support/memory_platform.h"

namespace lumenpyx::authoring {
namespace {

// Both strategies start with hit 0 at 50 percent each, so a hit of 1 in a test comes from the edit
// or from the test itself.
LayerEntry Layer(const std::u16string& id, std::int32_t ver, std::int32_t consistent) {
    LayerEntry layer;
    layer.id = id;
    layer.ver = ver;
    layer.consistent = consistent;
    layer.strategies = {{7, 0, u"a", 50}, {8, 0, u"b", 50}};
    return layer;
}

TEST(RecordEditTest, ForceSetsTheConfiguredLayerWithTheChosenHit) {
    // L differs between the two tables (ver 4 against 1, consistent 2 against 1), which shows the
    // source of each forced value.
    const LayerTable configuration = {{u"L", Layer(u"L", 4, 2)}, {u"Z", Layer(u"Z", 1, 0)}};
    LayerTable record = {{u"K", Layer(u"K", 1, 1)}, {u"L", Layer(u"L", 1, 1)}};
    record[u"L"].strategies = {{9, 1, u"old", 100}};
    ASSERT_EQ(ForceStrategy(record, configuration, u"L", "b"), std::nullopt);
    const LayerEntry& forced = record.at(u"L");
    EXPECT_EQ(forced.ver, 4);
    // The configuration has 2 here, so its consistent is not copied as it stands.
    EXPECT_EQ(forced.consistent, 1);
    ASSERT_EQ(forced.strategies.size(), 2u);
    EXPECT_EQ(forced.strategies[0].hit, 0);
    EXPECT_EQ(forced.strategies[1].hit, 1);
    EXPECT_EQ(record.count(u"K"), 1u);  // the other layers stay

    // A strategy can be chosen by id as well as by name; choosing 7 must also clear the hit that
    // "b" left on 8.
    ASSERT_EQ(ForceStrategy(record, configuration, u"L", "7"), std::nullopt);
    EXPECT_EQ(record.at(u"L").strategies[0].hit, 1);
    EXPECT_EQ(record.at(u"L").strategies[1].hit, 0);

    // Z is configured with consistent 0 and is not recorded, 9 belonged only to the replaced
    // strategies of L, and M is in neither table.
    const LayerTable before = record;
    EXPECT_NE(ForceStrategy(record, configuration, u"Z", "7"), std::nullopt);
    EXPECT_NE(ForceStrategy(record, configuration, u"L", "9"), std::nullopt);
    EXPECT_NE(ForceStrategy(record, configuration, u"M", "7"), std::nullopt);
    EXPECT_EQ(record.size(), before.size());
    EXPECT_EQ(record.at(u"L").strategies[0].hit, 1);
}

TEST(RecordEditTest, ResetRemovesNamedLayersOrAllAndRefusesAnUnknownOne) {
    LayerTable record = {{u"K", Layer(u"K", 1, 1)}, {u"L", Layer(u"L", 1, 1)}};
    // L exists, but the unknown M refuses the whole request, so L must still be there afterwards.
    EXPECT_EQ(*ResetLayers(record, {u"L", u"M"}),
              "the record has no layer \"M\" (did you mean \"K\"?); its layers: \"K\", \"L\"");
    EXPECT_EQ(record.size(), 2u);
    EXPECT_EQ(ResetLayers(record, {u"L"}), std::nullopt);
    EXPECT_EQ(record.count(u"L"), 0u);
    // An empty list means all layers, not none.
    EXPECT_EQ(ResetLayers(record, {}), std::nullopt);
    EXPECT_TRUE(record.empty());
}

TEST(RecordEditTest, WriteRecordUsesTheComponentsWriterAndWritesNothingElse) {
    testing::MemoryPlatform memory;
    const platform::ScopedPlatform scope(memory);
    // Only the parent directory is set up; the test does not create the data directory that the
    // record goes into.
    memory.AddDirectory(u"C:\\m");
    LayerTable record = {{u"L", Layer(u"L", 3, 1)}};
    record[u"L"].strategies[1].hit = 1;
    ASSERT_TRUE(WriteRecord(u"C:\\m\\", record, memory));
    const LayerFile written = ReadLayerFile(u"C:\\m\\data\\pyxrecord.json");
    ASSERT_EQ(written.status, LayerFile::Status::read);
    EXPECT_EQ(written.layers.at(u"L").ver, 3);
    EXPECT_EQ(written.layers.at(u"L").strategies[1].hit, 1);
    // The reporter is looked for, as the writer reports each strategy, but never loaded.
    for (const auto& request : memory.ModuleRequests()) {
        EXPECT_FALSE(request.load);
    }
    for (const auto& request : memory.RegistryRequests()) {
        EXPECT_FALSE(request.create);
    }
    // Without layers the record is the component's empty file.
    ASSERT_TRUE(WriteRecord(u"C:\\m\\", {}, memory));
    EXPECT_EQ(memory.FileBytes(u"C:\\m\\data\\pyxrecord.json"), "");
}

}  // namespace
}  // namespace lumenpyx::authoring
