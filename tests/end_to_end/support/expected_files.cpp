/*
 * Builds the texts that tests compare with the component's results. RecordBytes nests LayerText,
 * which nests StrategyText, each adding its own indentation, while ReportTrace lists the reporter
 * calls for the same layers. The comparison is byte for byte, so blanks and line ends count.
 */
#include "end_to_end/support/expected_files.h"

namespace lumenpyx::testing {
namespace {

const std::string lineEnd = "\r\n";

std::string Spaces(int count) {
    return std::string(static_cast<std::size_t>(count), ' ');
}

// The name goes in without JSON escaping, so test data must not hold quotes, backslashes or
// control characters. The last member takes no comma.
std::string StrategyText(const StrategyData& strategy) {
    return Spaces(12) + "{" + lineEnd +                                                //
           Spaces(16) + "\"hit\" : " + std::to_string(strategy.hit) + "," + lineEnd +  //
           Spaces(16) + "\"id\" : " + std::to_string(strategy.id) + "," + lineEnd +    //
           Spaces(16) + "\"name\" : \"" + strategy.name + "\"," + lineEnd +            //
           Spaces(16) + "\"percentage\" : " + std::to_string(strategy.percentage) + lineEnd +
           Spaces(12) + "}";
}

// An array is spread over lines unless it holds at most one scalar; strategies are objects.
std::string LayerText(const LayerData& layer) {
    std::string strategies = "[" + lineEnd;
    for (std::size_t index = 0; index < layer.strategies.size(); ++index) {
        // The separator goes before each element but the first and has a blank after the comma,
        // ahead of the line end.
        strategies += (index > 0 ? ", " + lineEnd : "") + StrategyText(layer.strategies[index]);
    }
    strategies += lineEnd + Spaces(8) + "]";
    return Spaces(4) + "{" + lineEnd +                                                           //
           Spaces(8) + "\"consistent\" : " + std::to_string(layer.consistent) + "," + lineEnd +  //
           Spaces(8) + "\"id\" : \"" + layer.id + "\"," + lineEnd +                              //
           Spaces(8) + "\"strategies\" : " + strategies + "," + lineEnd +                        //
           Spaces(8) + "\"ver\" : " + std::to_string(layer.ver) + lineEnd +                      //
           Spaces(4) + "}";
}

}  // namespace

std::string RecordBytes(const std::vector<LayerData>& layers) {
    if (layers.empty()) {
        return "";
    }
    // The three bytes are the UTF-8 byte-order mark; the bracket follows them directly. No line
    // end follows the closing bracket.
    std::string text = "\xEF\xBB\xBF[" + lineEnd;
    for (std::size_t index = 0; index < layers.size(); ++index) {
        text += (index > 0 ? ", " + lineEnd : "") + LayerText(layers[index]);
    }
    return text + lineEnd + "]";
}

std::vector<std::string> ReportTrace(const std::vector<LayerData>& layers) {
    std::vector<std::string> lines;
    for (const LayerData& layer : layers) {
        for (const StrategyData& strategy : layer.strategies) {
            // Each strategy has a full sequence of its own from export to Release, so a layer with
            // two strategies gives 18 lines and one with none gives nothing. The layer's version
            // goes out as curver, while ver is a constant 1. Hit, name and percentage are not
            // reported.
            lines.insert(lines.end(),
                         {
                             "export\tGetExportInterface\tIQuillClient2",
                             "1\tInit",
                             "18\tSetFormat\tmerv_abtest_strategy:5645 layerid:string "
                             "curver:byte consistent:bit strategyid:byte ver:byte",
                             "6\tAddString\tlayerid\t" + layer.id,
                             "5\tAddInt\tcurver\t" + std::to_string(layer.ver),
                             "5\tAddInt\tconsistent\t" + std::to_string(layer.consistent),
                             "5\tAddInt\tstrategyid\t" + std::to_string(strategy.id),
                             "5\tAddInt\tver\t1",
                             "2\tRelease",
                         });
        }
    }
    return lines;
}

}  // namespace lumenpyx::testing
