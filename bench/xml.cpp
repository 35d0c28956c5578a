// Cost of the engine's XML layer against a bare pugixml parse, on a generated document shaped
// like a model file (bricks with parts and bones, nested steps). Aim: Parse within 3x of pugixml.
#include <benchmark/benchmark.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/xml/Xml.h"
#include "testing/LibraryHashCollisions.h"

namespace
{

const std::string& ModelLikeDocument()
{
    static const std::string text = []
    {
        std::string s = R"(<?xml version="1.0" encoding="utf-8"?>
<KORDL versionMajor="7" versionMinor="0" name="bench" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <Meta><Author name="gen"/><!-- generated --></Meta>
  <Bricks>
)";
        for (int i = 0; i < 6000; ++i)
        {
            const std::string id = std::to_string(i);
            s += "    <Brick refID=\"" + id + "\" uuid=\"b-" + id + "\" designID=\"3001;1\" itemNos=\"300121\">\n";
            s += "      <Behaviors><Flag name=\"x\"/></Behaviors>\n";
            s += "      <Part refID=\"" + id + "\" materials=\"26:ShinyPlastic,21:1\" "
                 "transformation=\"1,0,0,0,1,0,0,0,1,0.5,1.25,-3.75\">\n";
            s += "        <Bone refID=\"" + id + "\" transformation=\"1,0,0,0,1,0,0,0,1,0,0,0\"/>\n";
            s += "      </Part>\n    </Brick>\n";
        }
        s += "  </Bricks>\n  <BuildingInstruction>\n    <Steps>\n";
        for (int i = 0; i < 3000; ++i)
        {
            const std::string id = std::to_string(i);
            s += "      <Step refID=\"" + id + "\" name=\"Step " + id + "\">\n";
            s += "        <In brickRef=\"" + std::to_string(i * 2) + "\"/><In brickRef=\"" +
                 std::to_string(i * 2 + 1) + "\"/>\n";
            s += "        <View visibleFitting=\"0,0,0,1,1,1\" cameraType=\"Standard\"/>\n";
            s += "      </Step>\n";
        }
        s += "    </Steps>\n  </BuildingInstruction>\n</KORDL>\n";
        return s;
    }();
    return text;
}

void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& text = ModelLikeDocument();
    for (auto _ : state)
    {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_XmlDocumentParse(benchmark::State& state)
{
    const std::string& text = ModelLikeDocument();
    for (auto _ : state)
    {
        auto doc = Engine::XmlDocument::Parse(text);
        benchmark::DoNotOptimize(doc.DocumentElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocumentParse)->Unit(benchmark::kMillisecond);

// Parse plus the lookups a reader makes: every brick's parts and bones and every step's
// children, with their attributes.
void BM_XmlDocumentParseAndWalk(benchmark::State& state)
{
    const std::string& text = ModelLikeDocument();
    for (auto _ : state)
    {
        auto doc = Engine::XmlDocument::Parse(text);
        const Engine::XmlNode root = doc.AsNode().Child("KORDL");
        std::size_t total = 0;
        for (Engine::XmlNode brick : root.Child("Bricks").ChildElements("Brick"))
        {
            total += brick.Attribute("uuid").Value().size() + brick.Attribute("designID").Value().size();
            total += brick.Child("Behaviors").ChildNodes().Count();
            for (Engine::XmlNode part : brick.ChildElements("Part"))
            {
                total += part.Attribute("transformation").Value().size();
                for (Engine::XmlNode bone : part.ChildElements("Bone"))
                {
                    total += bone.Attribute("refID").Value().size();
                }
            }
        }
        for (Engine::XmlNode step : root.Child("BuildingInstruction").Child("Steps").ChildElements("Step"))
        {
            total += step.Attribute("name").Value().size();
            for (Engine::XmlNode in : step.ChildElements("In"))
            {
                total += in.Attribute("brickRef").Value().size();
            }
            total += step.Child("View").Attributes().Count();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocumentParseAndWalk)->Unit(benchmark::kMillisecond);

// Elements of 4,000 attributes each, whose names are plain (0) or share one value of the
// standard library's string hash (1): the repeat check must cost the same for both.
// Aim: crafted names within 2x of plain ones.
const std::string& ManyAttributesDocument(bool crafted)
{
    auto make = [](bool crafted)
    {
        constexpr std::size_t kNames = 4000;
        std::vector<std::string> names;
        if (crafted)
        {
            // Bytes past ASCII are name characters to the parser; no name starts with a digit.
            auto nameByte = [](unsigned char c) { return c >= 0x80 || std::isalpha(c) || c == '_'; };
            names = ZorvTesting::LibraryHashCollisions(kNames, nameByte);
        }
        else
        {
            for (std::size_t i = 0; i < kNames; ++i)
            {
                names.push_back("name" + std::to_string(100000000000 + i));
            }
        }
        std::string element = "<E";
        for (const std::string& name : names)
        {
            element += " " + name + "=\"1\"";
        }
        element += "/>\n";
        std::string s = "<R>\n";
        for (int i = 0; i < 100; ++i)
        {
            s += element;
        }
        return s + "</R>\n";
    };
    static const std::string plain = make(false);
    static const std::string colliding = make(true);
    return crafted ? colliding : plain;
}

void BM_XmlDocumentParseManyAttributes(benchmark::State& state)
{
    const std::string& text = ManyAttributesDocument(state.range(0) != 0);
    for (auto _ : state)
    {
        auto doc = Engine::XmlDocument::Parse(text);
        benchmark::DoNotOptimize(doc.DocumentElement());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlDocumentParseManyAttributes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Removing each of 20,000 small elements (one memory page or less each) from a document, as a
// reader drops every section it has read, with no further elements after them (0) or 500,000
// (1): the cost of a removal must not depend on what follows the element.
// Aim: `ns_removal` with the tail within 1.5x of it without.
void BM_XmlDocumentRemoveSmallElements(benchmark::State& state)
{
    constexpr int kItems = 20000;
    const int tail = state.range(0) != 0 ? 500000 : 0;
    std::string text = "<R><S>";
    for (int i = 0; i < kItems; ++i)
    {
        text += "<I uuid=\"i" + std::to_string(i) + "\"><Steps><Step uuid=\"s\"/></Steps></I>";
    }
    text += "</S><T>";
    for (int i = 0; i < tail; ++i)
    {
        text += "<p/>";
    }
    text += "</T></R>";
    double seconds = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto doc = Engine::XmlDocument::Parse(text);
        std::vector<Engine::XmlNode> items;
        for (Engine::XmlNode item : doc.DocumentElement().FirstChildElement().ChildElements())
        {
            items.push_back(item);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const Engine::XmlNode& item : items)
        {
            item.Remove();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(doc.DocumentElement());
    }
    state.counters["ns_removal"] = seconds * 1e9 / static_cast<double>(state.iterations()) / kItems;
}
BENCHMARK(BM_XmlDocumentRemoveSmallElements)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
