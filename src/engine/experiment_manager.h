// The one process-wide object that holds the engine's state.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/thread/mutex.hpp>

#include "engine/layer_entry.h"
#include "platform/platform.h"

namespace lumenpyx {

class ExperimentManager {
  public:
    // The manager, built on first use; null when it could not be allocated (a later call
    // tries again). Safe to call from any number of threads at once.
    static ExperimentManager* Instance();

    // Runs the refresh cycle once per process, then publishes the table; always answers 1.
    std::int32_t Start(const char16_t* dataDirectory);
    // The id of the layer's drawn strategy, or 0. A null id stands for the empty id. Reads a
    // published table without the lock; before that it takes the lock, so it waits for a
    // running cycle and answers from the table the cycle left.
    std::int32_t QueryStrategy(const char16_t* layerId);

    // The refresh cycle; Refresh takes lock, the others run with it held. REQUIRES: the table
    // is not published yet, for queries read a published table without the lock.
    void Refresh();
    // What the processes sharing the record take turns for, under the record's lock: the load,
    // the merge, the removal of stale temporary files and the write; answers the write's result.
    platform::ReplaceFileResult TakeTurnWithRecord();
    bool LoadRecord();
    bool UpdateFromConfig();
    // WriteRecord, then ReportRecord, then the line of a failed save: the save's reports, log
    // lines and answer.
    bool SaveRecord();
    // Writes the table as the record, without a report or a log line: the failed step, if any.
    // With leftToCaller the caller flushes the record's folder afterwards.
    platform::ReplaceFileResult WriteRecord(platform::RenameDurability durability);
    // Reports and logs every strategy of the table as the save does, then logs the record's
    // path, as the save's look-up of it always did.
    void ReportRecord();
    // Reads the layers of a data file (record or configuration) into the empty table; false,
    // with the table empty, when the file is missing or does not parse, or holds no layer.
    bool ReadDataFile(std::int32_t index, LayerTable& table);

    // The merge; REQUIRES: lock held.
    void MergeConfiguration(const LayerTable& configuration);
    void MergeLayer(const LayerEntry& configured, std::int64_t now);
    // MergeLayer given the first entry whose id is not less than the layer's; answers the
    // layer's entry.
    LayerTable::iterator MergeLayerAt(LayerTable::iterator place, const LayerEntry& configured,
                                      std::int64_t now);
    void DrawStrategy(LayerEntry& layer);
    void PurgeStale(std::int64_t now);

    LayerTable layers;
    std::atomic<std::int32_t> started{0};
    boost::mutex lock;
    std::u16string dataDir;
    // Set once, by a release store after the process's one cycle has ended: from then on
    // nothing writes layers, so a query that loads true (acquire) may read it without lock.
    std::atomic<bool> layersPublished{false};
};

// The id of the first strategy whose hit is set, or 0.
std::int32_t FirstHitStrategy(const LayerEntry& layer);

}  // namespace lumenpyx
