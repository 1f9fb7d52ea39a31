/*
 * Builds the JSON documents of three commands from results that are already computed; nothing is
 * planned or simulated here. Each builder makes the inner arrays and objects first, moves them
 * into their parent and returns a document whose command field tells which it is. A value that
 * does not apply is written as null instead of leaving its field out, so the rows of one array
 * carry the same fields. The naming helpers turn enumerators into fixed words.
 */
#include "report_json.h"

#include "draw_outcomes.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// The strategy the host is answered, or null for none.
JsonValue AnsweredJson(const std::vector<StrategyEntry>& strategies) {
    // AnsweredIndex gives a place in the list, while the document carries the id: with ids 10 and
    // 20, place 1 is written as 20.
    const std::int32_t index = AnsweredIndex(strategies);
    return index < 0 ? JsonValue() : JsonValue::Integer(strategies[index].id);
}

const char* SourceName(ConfigChoice::Source source) {
    switch (source) {
        case ConfigChoice::Source::none:
            return "none";
        case ConfigChoice::Source::registry:
            return "registry";
        case ConfigChoice::Source::settingsFile:
            return "settings-file";
    }
    return "";
}

// A time of 0 stands for no time and becomes null, so that a reader does not take it for a real
// moment.
JsonValue TimedPathJson(const std::u16string& path, std::int64_t time) {
    JsonValue file = JsonValue::Object();
    file.Set("path", JsonValue::String(PathText(path)))
        .Set("time", time == 0 ? JsonValue() : JsonValue::Integer(time));
    return file;
}

}  // namespace

// The object comes back by value for the caller to extend: RefreshPlanJson adds used, ShowJson
// adds the recorded layers.
JsonValue FileJson(const std::u16string& path, LayerFile::Status status) {
    JsonValue file = JsonValue::Object();
    file.Set("path", JsonValue::String(PathText(path)))
        .Set("status", JsonValue::String(StatusName(status)));
    return file;
}

// The verdict is looked at first because reason is set for redrawn layers alone and stays none for
// the others. A redraw whose reason is none would come out as an empty text; PlanRefresh gives
// each redraw one of the other three.
const char* PlanReasonName(const LayerPlan& layer) {
    switch (layer.verdict) {
        case LayerPlan::Verdict::keep:
            return "same-ver";
        case LayerPlan::Verdict::drop:
            return "no-longer-configured";
        case LayerPlan::Verdict::redraw:
            break;
    }
    switch (layer.reason) {
        case LayerPlan::Reason::newLayer:
            return "new";
        case LayerPlan::Reason::versionChanged:
            return "ver-changed";
        case LayerPlan::Reason::recordedInconsistent:
            return "recorded-inconsistent";
        case LayerPlan::Reason::none:
            break;
    }
    return "";
}

// The document carries this bare word, whereas RefreshPlanText prints the status through
// StatusWithReason.
const char* StatusName(LayerFile::Status status) {
    switch (status) {
        case LayerFile::Status::missing:
            return "missing";
        case LayerFile::Status::unparsed:
            return "unparsed";
        case LayerFile::Status::noLayer:
            return "no-layer";
        case LayerFile::Status::read:
            return "read";
    }
    return "";
}

JsonValue RefreshPlanJson(const RefreshPlan& plan) {
    JsonValue layers = JsonValue::Array();
    for (const LayerPlan& layer : plan.layers) {
        JsonValue expected = JsonValue::Array();
        JsonValue edits = JsonValue::Array();
        // Only a redrawn layer has something to expect. A kept layer has a split as well, but its
        // strategy is already known and is given in the strategy field. Strategies and answered
        // shares are paired by place.
        if (layer.verdict == LayerPlan::Verdict::redraw) {
            for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
                JsonValue share = JsonValue::Object();
                share.Set("strategy", JsonValue::Integer(layer.strategies[index].id))
                    .Set("percent", JsonValue::Integer(layer.split.answered[index]));
                expected.Append(std::move(share));
            }
        }
        for (const std::string& edit : layer.undeliveredEdits) {
            edits.Append(JsonValue::String(edit));
        }
        const bool kept = layer.verdict == LayerPlan::Verdict::keep;
        // Kept and dropped layers come from the record, and so does a redrawn one unless it is
        // new. For a new layer of ver 3 this gives recordedVer null, not the default 0, and
        // configuredVer 3; a dropped layer of ver 2 gives 2 and null.
        const bool recorded = layer.verdict != LayerPlan::Verdict::redraw ||
                              layer.reason != LayerPlan::Reason::newLayer;
        JsonValue row = JsonValue::Object();
        row.Set("layer", JsonValue::String(Utf8(layer.id)))
            .Set("action", JsonValue::String(VerdictName(layer.verdict)))
            .Set("reason", JsonValue::String(PlanReasonName(layer)))
            .Set("recordedVer", recorded ? JsonValue::Integer(layer.recordedVer) : JsonValue())
            .Set("configuredVer", layer.verdict != LayerPlan::Verdict::drop
                                      ? JsonValue::Integer(layer.configuredVer)
                                      : JsonValue())
            .Set("strategy", kept ? AnsweredJson(layer.strategies) : JsonValue())
            .Set("expected", std::move(expected))
            .Set("nonePercent", layer.verdict == LayerPlan::Verdict::redraw
                                    ? JsonValue::Integer(layer.split.nothingHit)
                                    : JsonValue())
            .Set("undeliveredEdits", std::move(edits));
        layers.Append(std::move(row));
    }
    JsonValue configuration = FileJson(plan.configurationPath, plan.configurationStatus);
    configuration.Set("used",
                      JsonValue::Boolean(plan.configurationStatus == LayerFile::Status::read));
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("plan"))
        .Set("record", FileJson(plan.recordPath, plan.recordStatus))
        .Set("configuration", std::move(configuration))
        .Set("layers", std::move(layers));
    return document;
}

JsonValue ShowJson(const std::u16string& recordPath, const LayerFile& record,
                   const ConfigChoice& choice) {
    JsonValue layers = JsonValue::Array();
    for (const auto& [id, layer] : record.layers) {
        const std::int32_t index = AnsweredIndex(layer.strategies);
        JsonValue row = JsonValue::Object();
        row.Set("layer", JsonValue::String(Utf8(id)))
            .Set("ver", JsonValue::Integer(layer.ver))
            .Set("consistent", JsonValue::Integer(layer.consistent))
            .Set("strategy", AnsweredJson(layer.strategies))
            .Set("name",
                 index < 0 ? JsonValue() : JsonValue::String(Utf8(layer.strategies[index].name)));
        layers.Append(std::move(row));
    }
    JsonValue recordJson = FileJson(recordPath, record.status);
    recordJson.Set("layers", std::move(layers));

    // directory follows the source, while the two settings fields follow their own texts, so a
    // settings file and the reason for its rejection can show up even when source is none.
    JsonValue override = JsonValue::Object();
    override.Set("source", JsonValue::String(SourceName(choice.source)))
        .Set("directory", choice.source == ConfigChoice::Source::none
                              ? JsonValue()
                              : JsonValue::String(Utf8(choice.overrideDirectory)))
        .Set("settingsFile", choice.settingsPath.empty()
                                 ? JsonValue()
                                 : JsonValue::String(PathText(choice.settingsPath)))
        .Set("settingsRejection", choice.settingsRejection.empty()
                                      ? JsonValue()
                                      : JsonValue::String(choice.settingsRejection));
    // The candidate is one of two paths, picked by preferredIsCandidate, and candidateTime is
    // written with whichever was picked. Without an override there is no candidate and the field
    // is null.
    JsonValue choiceJson = JsonValue::Object();
    choiceJson.Set("chosen", JsonValue::String(PathText(choice.chosenPath)))
        .Set("default", TimedPathJson(choice.defaultPath, choice.defaultTime))
        .Set("override", std::move(override))
        .Set("candidate", choice.source == ConfigChoice::Source::none
                              ? JsonValue()
                              : TimedPathJson(choice.preferredIsCandidate ? choice.preferredPath
                                                                          : choice.plainPath,
                                              choice.candidateTime));
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("show"))
        .Set("record", std::move(recordJson))
        .Set("choice", std::move(choiceJson));
    return document;
}

JsonValue SimulationJson(const Simulation& simulation) {
    // A double, so that the percentages below keep their fraction: 1 of 3 machines gives 33.33 and
    // not 33. It has to be above zero, being the divisor.
    const double machines = static_cast<double>(simulation.options.machines);
    JsonValue layers = JsonValue::Array();
    for (const LayerSimulation& layer : simulation.layers) {
        JsonValue strategies = JsonValue::Array();
        // A row stands for an id, not for an entry of the layer. An id listed twice, at 20 and 30,
        // gives one row with given 2 and configuredPercent 50.
        for (const StrategyRow& strategy : layer.rows) {
            JsonValue row = JsonValue::Object();
            row.Set("strategy", JsonValue::Integer(strategy.id))
                .Set("name", JsonValue::String(StrategyRowNames(layer.configured, strategy)))
                .Set("given",
                     JsonValue::Integer(static_cast<std::int64_t>(strategy.indices.size())))
                .Set("configuredPercent", JsonValue::Integer(strategy.configuredPercent))
                .Set("effectivePercent", JsonValue::Integer(strategy.effectivePercent))
                .Set("count", JsonValue::Integer(strategy.machines))
                .Set("seconds", JsonValue::Integer(strategy.seconds))
                .Set("observedPercent", JsonValue::Number(strategy.machines * 100 / machines));
            strategies.Append(std::move(row));
        }
        // Written even when nothing fell to it, unlike the none row of SimulationText, which is
        // left out when both count and expected share are zero.
        JsonValue none = JsonValue::Object();
        none.Set("effectivePercent", JsonValue::Integer(layer.expected.nothingHit))
            .Set("count", JsonValue::Integer(layer.nothing))
            .Set("seconds", JsonValue::Integer(layer.nothingSeconds))
            .Set("observedPercent", JsonValue::Number(layer.nothing * 100 / machines));
        JsonValue partings = JsonValue::Array();
        for (const std::string& parting : layer.partings) {
            partings.Append(JsonValue::String(parting));
        }
        const std::optional<double> changed = ChangedPercent(simulation, layer);
        // pValue is present even when judged is false, so judged has to be read first.
        // bumpChangedPercent is null for a layer that was not bumped and for one with consistent
        // 0; bumped tells the two apart.
        JsonValue row = JsonValue::Object();
        row.Set("layer", JsonValue::String(Utf8(layer.configured.id)))
            .Set("ver", JsonValue::Integer(layer.configured.ver))
            .Set("consistent", JsonValue::Integer(layer.configured.consistent))
            .Set("strategies", std::move(strategies))
            .Set("none", std::move(none))
            .Set("chiSquare", JsonValue::Number(layer.test.statistic))
            .Set("degreesOfFreedom", JsonValue::Integer(layer.test.degreesOfFreedom))
            .Set("pValue", JsonValue::Number(layer.test.pValue))
            .Set("judged", JsonValue::Boolean(!layer.tooFewSeconds))
            .Set("verdict", JsonValue::String(LayerVerdictText(layer)))
            .Set("partings", std::move(partings))
            .Set("bumped", JsonValue::Boolean(layer.changed.has_value()))
            .Set("bumpChangedPercent",
                 changed.has_value() ? JsonValue::Number(*changed) : JsonValue());
        layers.Append(std::move(row));
    }
    // Simulate leaves dropped empty; what DroppedLayers returns has to be stored in the simulation
    // before this call for those layers to appear.
    JsonValue dropped = JsonValue::Array();
    for (const DroppedLayer& layer : simulation.dropped) {
        JsonValue row = JsonValue::Object();
        row.Set("layer", JsonValue::String(Utf8(layer.id)))
            .Set("reason", JsonValue::String(layer.reason));
        dropped.Append(std::move(row));
    }
    // seed is the first start second. startSeconds equals machines when each has a second of its
    // own, and clumped is true when it is lower.
    JsonValue document = JsonValue::Object();
    document.Set("command", JsonValue::String("simulate"))
        .Set("machines", JsonValue::Integer(simulation.options.machines))
        .Set("seed", JsonValue::Integer(simulation.options.firstSecond))
        .Set("window", JsonValue::Integer(simulation.options.window))
        .Set("startSeconds", JsonValue::Integer(simulation.startSeconds))
        .Set("clumped", JsonValue::Boolean(Clumped(simulation)))
        .Set("layers", std::move(layers))
        .Set("dropped", std::move(dropped));
    return document;
}

}  // namespace lumenpyx::authoring
