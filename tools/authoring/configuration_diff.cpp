/*
 * Compares two configuration files by planning a refresh with the old one in the place of a
 * machine's record, then words the resulting plan as plain text or as JSON. The plan is made once
 * and only read afterwards, by the count, the findings check and both reports. One test, a kept
 * layer that still has edits listed, decides what is undelivered for the count, the findings and
 * the text. The exit code is the caller's and is merely written into the JSON.
 */
#include "configuration_diff.h"

#include "report_json.h"
#include "text_columns.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// The verdict is tested along with the list because a redrawn layer takes the new configuration
// and a dropped one goes away, so only a kept layer can hold an edit back.
bool Undelivered(const LayerPlan& layer) {
    return layer.verdict == LayerPlan::Verdict::keep && !layer.undeliveredEdits.empty();
}

// Keep and drop are explained by the verdict alone; a redraw leaves the first switch and gets its
// words from the reason in the second. Recorded ver 2 and configured ver 3 give "ver 2 -> 3".
std::string WhyText(const LayerPlan& layer) {
    switch (layer.verdict) {
        case LayerPlan::Verdict::keep:
            return "same ver " + std::to_string(layer.recordedVer) +
                   (Undelivered(layer) ? ": edit not delivered" : ", unchanged");
        case LayerPlan::Verdict::drop:
            return "no longer configured: removed from every record";
        case LayerPlan::Verdict::redraw:
            break;
    }
    switch (layer.reason) {
        case LayerPlan::Reason::newLayer:
            return "new layer";
        case LayerPlan::Reason::versionChanged:
            return "ver " + std::to_string(layer.recordedVer) + " -> " +
                   std::to_string(layer.configuredVer);
        case LayerPlan::Reason::recordedInconsistent:
            return "old consistent 0: drawn again at every start";
        case LayerPlan::Reason::none:
            break;
    }
    // Reached by a redraw whose reason is none, which leaves the why column blank.
    return "";
}

std::string EditsText(const LayerPlan& layer) {
    std::string text;
    for (const std::string& edit : layer.undeliveredEdits) {
        text += (text.empty() ? "" : ", ") + edit;
    }
    return text;
}

}  // namespace

// The argument order carries the meaning: the first path is planned as the record and the second
// as the configuration, so swapping them describes the reverse change.
RefreshPlan DiffConfigurations(const std::u16string& oldPath, const std::u16string& newPath) {
    return PlanRefresh(oldPath, newPath);
}

std::size_t UndeliveredLayerCount(const RefreshPlan& diff) {
    std::size_t count = 0;
    for (const LayerPlan& layer : diff.layers) {
        count += Undelivered(layer) ? 1 : 0;
    }
    return count;
}

// Only the new file's status counts here. An old file that was not read shows its status in the
// reports but is no finding by itself.
bool DiffHasFindings(const RefreshPlan& diff) {
    return diff.configurationStatus != LayerFile::Status::read || UndeliveredLayerCount(diff) > 0;
}

std::string ConfigurationDiffText(const RefreshPlan& diff) {
    std::string text = "old: " + PathText(diff.recordPath) + " (" + StatusText(diff.recordStatus) +
                       ")\n" + "new: " + PathText(diff.configurationPath) + " (" +
                       StatusText(diff.configurationStatus) + ")\n";
    // The table is left out here, since per-layer verdicts would promise changes that no machine
    // makes.
    if (diff.configurationStatus != LayerFile::Status::read) {
        return text +
               "\nThe component does not use the new configuration: every machine keeps what it "
               "has, and no edit is delivered.\n";
    }
    std::vector<std::vector<std::string>> rows = {{"layer", "next start", "why"}};
    std::string notes;
    for (const LayerPlan& layer : diff.layers) {
        rows.push_back({Utf8(layer.id), VerdictName(layer.verdict), WhyText(layer)});
        if (Undelivered(layer)) {
            notes += "  " + Utf8(layer.id) + ": " + EditsText(layer) + "\n";
        }
    }
    text += "\n" + AlignedRows(rows);
    if (!notes.empty()) {
        text +=
            "\nEdits that will not be delivered: machines keep what they drew under the same "
            "ver; raise ver to redraw the layer with them.\n" +
            notes;
    }
    return text;
}

JsonValue ConfigurationDiffJson(const RefreshPlan& diff, int exitCode) {
    JsonValue layers = JsonValue::Array();
    for (const LayerPlan& layer : diff.layers) {
        JsonValue edits = JsonValue::Array();
        for (const std::string& edit : layer.undeliveredEdits) {
            edits.Append(JsonValue::String(edit));
        }
        // A redraw because the layer is new is the one case with no old ver, so oldVer is then a
        // default JsonValue instead of a misleading number. A dropped layer is the mirror case,
        // with an oldVer but no newVer.
        const bool inOld = layer.verdict != LayerPlan::Verdict::redraw ||
                           layer.reason != LayerPlan::Reason::newLayer;
        JsonValue row = JsonValue::Object();
        row.Set("layer", JsonValue::String(Utf8(layer.id)))
            .Set("action", JsonValue::String(VerdictName(layer.verdict)))
            .Set("reason", JsonValue::String(PlanReasonName(layer)))
            .Set("oldVer", inOld ? JsonValue::Integer(layer.recordedVer) : JsonValue())
            .Set("newVer", layer.verdict != LayerPlan::Verdict::drop
                               ? JsonValue::Integer(layer.configuredVer)
                               : JsonValue())
            .Set("undeliveredEdits", std::move(edits));
        layers.Append(std::move(row));
    }
    // Unlike the text, the JSON keeps its layers array even when the new file is not used, so a
    // reader has to look at "used" before relying on the rows.
    JsonValue newFile = FileJson(diff.configurationPath, diff.configurationStatus);
    newFile.Set("used", JsonValue::Boolean(diff.configurationStatus == LayerFile::Status::read));
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("diff"))
        .Set("old", FileJson(diff.recordPath, diff.recordStatus))
        .Set("new", std::move(newFile))
        .Set("layers", std::move(layers))
        .Set("undelivered",
             JsonValue::Integer(static_cast<std::int64_t>(UndeliveredLayerCount(diff))))
        .Set("exitCode", JsonValue::Integer(exitCode));
    return document;
}

}  // namespace lumenpyx::authoring
