/*
 * Runs the assertions of one tests file against the configuration it names. The file is read,
 * decoded and parsed twice from the same text: the scan supplies kinds and positions for messages,
 * the PnJson document supplies the values. The configuration is loaded before the first assertion
 * is checked, and each check then reads it from the shared member. Draw assertions replay the draw
 * for each number asked about, and action assertions plan a refresh against a record made up for
 * the purpose. A problem with the file or its configuration ends the run with no results, whereas
 * a faulty assertion only makes its own result invalid.
 */
#include "configuration_tests.h"

#include <filesystem>
#include <optional>

#include "draw_outcomes.h"
#include "dry_run.h"
#include "json/files.h"
#include "json/value.h"
#include "layer_file.h"
#include "lint.h"
#include "platform/platform.h"
#include "platform/system_error.h"
#include "refresh_plan.h"
#include "text_positions.h"
#include "utf8_text.h"

namespace lumenpyx::authoring {
namespace {

// Zero bytes after a file's bytes, as the component's load puts them.
constexpr std::size_t terminatingZeros = 4;
constexpr std::uint64_t largestTestsFile = 16 * 1024 * 1024;

std::string StrategyText(std::int32_t id) {
    return id == 0 ? "no strategy (0)" : "strategy " + std::to_string(id);
}

// The strategy the host is answered after a draw of r.
std::int32_t AnsweredAfter(const std::vector<StrategyEntry>& strategies, std::int32_t r) {
    const std::vector<std::int32_t> hits = DrawEveryNumber(strategies)[r];
    for (std::size_t index = 0; index < hits.size(); ++index) {
        if (hits[index] != 0) {
            return strategies[index].id;
        }
    }
    return 0;
}

class TestsFile {
  public:
    // The positions are built from the member text, not from the parameter, which has been moved
    // from by then. This depends on text being declared before positions, since members are
    // initialized in declaration order.
    TestsFile(std::u16string decoded, std::u16string path)
        : text(std::move(decoded)), positions(text), testsPath(std::move(path)) {}

    ConfigurationTestRun Run() {
        const ScanResult scan = ScanText(text);
        // Both parses must succeed, as later code takes a kind from one and the matching value
        // from the other.
        if (document.Parse(text.c_str()) == 0 || !scan.root.has_value()) {
            return Problem(0, "the tests file does not parse (pyx lint shows where)");
        }
        const ScannedValue& root = *scan.root;
        const ScannedValue* configurationValue = root.Member(u"configuration");
        const ScannedValue* assertions = root.Member(u"assertions");
        if (root.kind != ScannedKind::object || configurationValue == nullptr ||
            configurationValue->kind != ScannedKind::string || assertions == nullptr ||
            assertions->kind != ScannedKind::array) {
            return Problem(root.offset,
                           "the tests file is an object with \"configuration\" (a string) and "
                           "\"assertions\" (an array)");
        }
        PnJson::Handle rootHandle = document;
        // The configuration is looked up beside the tests file, not in the working directory:
        // "tests/a.tests.json" naming "pyxconfig.json" gives "tests/pyxconfig.json". An absolute
        // path replaces the directory, as the path operator defines it.
        const std::filesystem::path configurationPath =
            std::filesystem::path(testsPath).parent_path() /
            std::filesystem::path(std::u16string(rootHandle.Member(u"configuration").AsString()));
        configuration = ReadLayerFile(configurationPath.u16string());
        if (configuration.status != LayerFile::Status::read) {
            // The position is that of the configuration string, since that is the entry the author
            // has to look at.
            return Problem(
                configurationValue->offset,
                "the configuration " + PathText(configurationPath.u16string()) + " " +
                    StatusWithReason(configurationPath.u16string(), configuration.status) +
                    ": the component would not use it");
        }
        ConfigurationTestRun run;
        // Element n of the scan and element n of the document are the same assertion, because both
        // come from the same text; the shared index pairs them.
        for (std::size_t index = 0; index < assertions->elements.size(); ++index) {
            run.results.push_back(
                Check(assertions->elements[index],
                      rootHandle.Member(u"assertions").Element(static_cast<std::int32_t>(index))));
        }
        return run;
    }

  private:
    // The results stay empty, which is how a caller can tell that no assertion was run.
    ConfigurationTestRun Problem(std::int32_t offset, std::string problem) const {
        ConfigurationTestRun run;
        run.problem = std::move(problem);
        run.problemPosition = positions.Of(offset);
        return run;
    }

    // The outcome starts as invalid, so each early return for a malformed assertion only has to
    // fill in the asserted text. It becomes failed or passed only once the assertion has proved to
    // be well formed.
    AssertionResult Check(const ScannedValue& scanned, PnJson::Handle assertion) {
        AssertionResult result;
        result.position = positions.Of(scanned.offset);
        const std::vector<std::u16string_view> known = {
            u"layer", u"draw", u"draws", u"strategy", u"recordVer", u"recordConsistent", u"action"};
        if (scanned.kind != ScannedKind::object) {
            result.asserted = "an assertion is an object";
            return result;
        }
        // Unknown keys are refused before anything is evaluated, so a misspelled optional key such
        // as "recordVersion" is reported at its own position and does not silently leave the
        // default in force.
        for (const ScannedMember& member : scanned.members) {
            if (std::find(known.begin(), known.end(), member.key) == known.end()) {
                result.position = positions.Of(member.keyOffset);
                result.asserted = "unknown key " + Quoted(member.key) + " in an assertion";
                return result;
            }
        }
        const ScannedValue* layerValue = scanned.Member(u"layer");
        if (layerValue == nullptr || layerValue->kind != ScannedKind::string) {
            result.asserted = "an assertion names its \"layer\" as a string";
            return result;
        }
        const std::u16string layerId = assertion.Member(u"layer").AsString();
        // The kind comes from the scan and the value from the document. A missing key and a value
        // that is not an integer both give nullopt, so "strategy": "11" counts as no strategy and
        // makes a draw assertion invalid.
        const auto Integer = [&](std::u16string_view key) -> std::optional<std::int32_t> {
            const ScannedValue* value = scanned.Member(key);
            if (value == nullptr || value->kind != ScannedKind::integer) {
                return std::nullopt;
            }
            return assertion.Member(std::u16string(key).c_str()).AsInt();
        };
        const auto configured = configuration.layers.find(layerId);
        // The presence of "action" selects the kind of assertion; the draw keys are not looked at
        // after that.
        if (scanned.Member(u"action") != nullptr) {
            // A machine took the layer's consistent from the configuration when it drew it.
            const std::int32_t drawnConsistent =
                configured != configuration.layers.end() ? configured->second.consistent : 1;
            return CheckAction(result, scanned, assertion, layerId, Integer(u"recordVer"),
                               Integer(u"recordConsistent").value_or(drawnConsistent));
        }
        const std::optional<std::int32_t> strategy = Integer(u"strategy");
        std::optional<std::int32_t> first = Integer(u"draw");
        // A single draw is handled as a range of one, so 37 becomes 37 to 37. A well-formed
        // "draws" replaces both ends below.
        std::optional<std::int32_t> last = first;
        const ScannedValue* range = scanned.Member(u"draws");
        if (range != nullptr && range->kind == ScannedKind::array && range->elements.size() == 2 &&
            range->elements[0].kind == ScannedKind::integer &&
            range->elements[1].kind == ScannedKind::integer) {
            first = assertion.Member(u"draws").Element(0).AsInt();
            last = assertion.Member(u"draws").Element(1).AsInt();
            if (*first > *last) {
                // Read as it stands the range is empty, and an assertion about no draw holds.
                result.position = positions.Of(range->offset);
                result.asserted = "\"draws\" [" + std::to_string(*first) + ", " +
                                  std::to_string(*last) +
                                  "] runs backwards: give [from, to] with from at most to";
                return result;
            }
        }
        // The range is known to run forwards here, so testing its two ends covers every r in it.
        // The has_value tests must come first, as the dereferences depend on them, and last is set
        // whenever first is.
        if (!strategy.has_value() || !first.has_value() || *first < 0 || *last >= drawNumbers) {
            result.asserted =
                "a draw assertion has \"draw\" (0 to 99) or \"draws\" [from, to], and "
                "\"strategy\" (an integer, 0 for none)";
            return result;
        }
        result.asserted = "layer " + Quoted(layerId) +
                          (*first == *last ? " with draw r = " + std::to_string(*first)
                                           : " with every draw r from " + std::to_string(*first) +
                                                 " to " + std::to_string(*last)) +
                          " gives " + StrategyText(*strategy);
        // Failed is set in advance, so the two returns below only add what happened instead, and
        // passed is set only after the whole range has held.
        result.outcome = AssertionResult::Outcome::failed;
        // A layer that is not configured fails even when the assertion expects strategy 0, so a
        // mistyped layer name cannot pass as "no strategy".
        if (configured == configuration.layers.end()) {
            result.instead = "the configuration has no such layer";
            return result;
        }
        // Stops at the first number that disagrees. If [90, 99] is asserted to give 0 and 95 is
        // the first to give strategy 11, the result says "r = 95 gives strategy 11".
        for (std::int32_t r = *first; r <= *last; ++r) {
            const std::int32_t answered = AnsweredAfter(configured->second.strategies, r);
            if (answered != *strategy) {
                result.instead = "r = " + std::to_string(r) + " gives " + StrategyText(answered);
                return result;
            }
        }
        result.outcome = AssertionResult::Outcome::passed;
        return result;
    }

    // The result arrives by value with its position set and its outcome still invalid. The caller
    // must have found an "action" member, since it is dereferenced here without a null check.
    AssertionResult CheckAction(AssertionResult result, const ScannedValue& scanned,
                                PnJson::Handle assertion, const std::u16string& layerId,
                                std::optional<std::int32_t> recordVer,
                                std::int32_t recordConsistent) {
        const ScannedValue* actionValue = scanned.Member(u"action");
        const std::u16string action =
            actionValue->kind == ScannedKind::string ? assertion.Member(u"action").AsString() : u"";
        if (action != u"keep" && action != u"redraw" && action != u"drop") {
            result.asserted = "\"action\" is \"keep\", \"redraw\" or \"drop\"";
            return result;
        }
        // Stands in for the machine's record. It is marked as read even when it stays empty,
        // because a machine that has no record of the layer is a case to be planned too.
        LayerFile record;
        record.status = LayerFile::Status::read;
        if (recordVer.has_value()) {
            LayerEntry& recorded = record.layers[layerId];
            const auto configured = configuration.layers.find(layerId);
            // Starting from the configured entry leaves ver and consistent as the values the
            // assertion sets, so other differences in the layer do not come into the plan. A layer
            // that is not configured starts from a default entry.
            recorded = configured != configuration.layers.end() ? configured->second : LayerEntry{};
            // The call to front() below needs at least one strategy, which a default entry or a
            // configured layer without strategies may lack.
            if (recorded.strategies.empty()) {
                recorded.strategies.push_back({1, 0, u"", 100});
            }
            recorded.id = layerId;
            recorded.ver = *recordVer;
            recorded.consistent = recordConsistent;
            // Marks the first strategy as the drawn one, so the made-up record looks like one left
            // by an earlier draw.
            recorded.strategies.front().hit = 1;
        }
        result.asserted =
            (recordVer.has_value() ? "on a machine whose record has layer " + Quoted(layerId) +
                                         " with ver " + std::to_string(*recordVer) +
                                         " (consistent " + std::to_string(recordConsistent) + ")"
                                   : "on a machine without a record of layer " + Quoted(layerId)) +
            ", the next start does " + Utf8(action);
        const RefreshPlan plan = PlanRefresh(record, configuration);
        // The plan also covers the configuration's other layers, which this record lacks, so only
        // the entry for the asserted layer is looked at. With the layer in neither file there is
        // no entry, and the assertion fails whichever action it names.
        const auto planned =
            std::find_if(plan.layers.begin(), plan.layers.end(),
                         [&](const LayerPlan& layer) { return layer.id == layerId; });
        const std::string happened = planned == plan.layers.end()
                                         ? "nothing (the layer is in neither file)"
                                         : VerdictName(planned->verdict);
        // The comparison is by text, so the verdict names have to stay the same words that
        // "action" accepts.
        if (happened != Utf8(action)) {
            result.outcome = AssertionResult::Outcome::failed;
            result.instead = "it does " + happened;
            return result;
        }
        result.outcome = AssertionResult::Outcome::passed;
        return result;
    }

    std::u16string text;
    TextPositions positions;
    std::u16string testsPath;
    // Filled by Run before the first check, as is the configuration; the checks rely on both.
    PnJson::Document document;
    LayerFile configuration;
};

}  // namespace

std::string AssertionResult::Description() const {
    return instead.empty() ? asserted : asserted + ": " + instead;
}

ConfigurationTestRun RunConfigurationTests(const std::u16string& testsPath) {
    // Held until the function returns, so the reading, the configuration load and the checks all
    // happen during its lifetime.
    const DryRun dryRun;
    ConfigurationTestRun run;
    // Asked before the read so that the message can give a specific reason. Problems found before
    // parsing leave the position at its default, as there is no text yet to point into.
    if (const std::optional<std::string> reason = UnreadableReason(testsPath)) {
        run.problem = "the tests file cannot be read: " + *reason;
        return run;
    }
    std::string bytes;
    switch (platform::CurrentPlatform().ReadWholeFile(testsPath, largestTestsFile, bytes)) {
        case platform::ReadFileStatus::ok:
            break;
        case platform::ReadFileStatus::tooLarge:
            run.problem = "the tests file is larger than " +
                          std::to_string(largestTestsFile / (1024 * 1024)) + " MiB";
            return run;
        case platform::ReadFileStatus::readFailed:
        case platform::ReadFileStatus::cannotOpen:
            run.problem = "the tests file cannot be read: " +
                          platform::ReadingProblem(testsPath).value_or("reading it failed");
            return run;
    }
    // The decoder is handed the data pointer without a length, so the end of the text has to be
    // marked in the bytes themselves.
    bytes.append(terminatingZeros, '\0');
    std::optional<std::u16string> text = PnJson::DecodeText(bytes.data());
    if (!text.has_value()) {
        run.problem = "the tests file's bytes cannot be converted";
        return run;
    }
    // The temporary lives until Run has returned, and the run it returns owns its strings and
    // positions.
    return TestsFile(std::move(*text), testsPath).Run();
}

}  // namespace lumenpyx::authoring
