/*
 * Builds complete XML documents in memory from a few counts; nothing random or time-based goes in,
 * so equal arguments give equal text. Both generators write bricks first, then bags, then
 * instructions whose steps refer back to bricks by number, wrapped to the brick count. A local
 * lambda writes each step and advances counters that live in the generator. The sub-build helper
 * calls that lambda while it has swapped the document string for an empty one, so the lambda must
 * append to the very string passed to the helper.
 */
#pragma once
// The generated model files of the reader benches: a version-7 file of bricks, sub-builds and
// steps with views, explodes and arrows, and the version-9 form of the same kind of content
// (uuid references, several instructions joined by a flow graph, overrides, variant bones).
// Header only and standard C++ only, so that tools outside the bench can write the same files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace BenchModels
{
// An element id of the generated files: "brick-12" or, in version 9 as product files have them, a
// 36-character uuid (past the short-string buffer of a std::string), unique per kind and number.
inline std::string Id(bool uuids, std::string_view kind, int n)
{
    if (!uuids)
        return std::string(kind) + "-" + std::to_string(n);
    // The kind is hashed into the first eight hex digits, so brick 5 and part 5 differ there while
    // sharing the number at the end. The uint32_t arithmetic wraps on overflow, and the cast to
    // unsigned char keeps the result the same whether or not char is signed.
    uint32_t tag = 2166136261u;
    for (char c : kind)
        tag = (tag ^ static_cast<unsigned char>(c)) * 16777619u;
    // The text takes 8 + 1 + 4 + 1 + 4 + 1 + 4 + 1 + 12 = 36 characters plus the terminator, which
    // fits in 40. Any int fits in the twelve-digit field, so the length doesn't vary with n.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-1b2d-4c3e-8f4a-%012d", tag, n);
    return text;
}

// The bags section's twenty numbered bags: brick b is in bag b % 20.
inline void AppendNumberedBags(std::string& s, int bricks, bool uuids)
{
    // Twenty bags are written whatever the brick count; with 5 bricks, bags 5 to 19 come out
    // empty. The uuid counts from 0 and the name from 1, and the bag's own uuid stays in the short
    // form even when the brick references are uuids.
    for (int bag = 0; bag < 20; ++bag)
    {
        s += "<NumberedBag uuid=\"bag" + std::to_string(bag) + "\" name=\"" + std::to_string(bag + 1) + "\">";
        for (int b = bag; b < bricks; b += 20)
            s += "<Brick brickRef=\"" + Id(uuids, "brick", b) + "\"/>";
        s += "</NumberedBag>";
    }
}

// A sub-build of `steps` steps (`open` is its start tag) and the step that holds it:
// `emitStep(inner)` appends one step to `s` with `inner` inside it.
template <class EmitStep>
void AppendSubBuildInAStep(std::string& s, std::string open, int steps, EmitStep&& emitStep)
{
    // Sets the document aside so that the inner steps, which emitStep appends to s, collect in an
    // empty string. The second swap must come before the last emitStep call, or the holding step
    // would be appended to the inner text and lost with it.
    std::string saved;
    saved.swap(s);
    // The inner steps are emitted first and so take the lower numbers: with 3 steps starting at 0
    // they are 0, 1 and 2, and the step that holds the sub-build is 3, although it opens earlier
    // in the text.
    for (int i = 0; i < steps; ++i)
        emitStep("");
    open += s + "</SubBuild>";
    s.swap(saved);
    emitStep(open);
}

// Writes subBuilds * (stepsPerSubBuild + 1) steps, the extra one per sub-build being its holder.
// At least one brick is needed as soon as there is a sub-build, because the steps take their
// numbers modulo bricks.
inline std::string GenerateFile(int bricks, int subBuilds, int stepsPerSubBuild)
{
    std::string s;
    // Only an estimate to cut down on reallocation; the string still grows if the text runs
    // longer.
    s.reserve(static_cast<size_t>(bricks) * 400 + static_cast<size_t>(subBuilds * stepsPerSubBuild) * 900);
    s += R"(<?xml version="1.0" encoding="utf-8"?>)"
         "\n<KORDL versionMajor=\"7\" versionMinor=\"0\" name=\"generated\">\n"
         "<Meta><Set number=\"1\"/></Meta>\n<Cameras><Camera refID=\"1\" name=\"c\" distance=\"10\" "
         "position=\"1,2,3\" rotation=\"0,0,0,1\" fieldOfView=\"30\"/></Cameras>\n<Bricks>\n";
    for (int b = 0; b < bricks; ++b)
    {
        const std::string id = std::to_string(b);
        // Designs repeat every 500 bricks and materials every 300, so brick 500 has the design of
        // brick 0 but material 200.
        s += "<Brick refID=\"" + id + "\" uuid=\"brick-" + id + "\" designID=\"" + std::to_string(3000 + b % 500) +
             ";1\" itemNos=\"" + std::to_string(400000 + b) + "\">";
        s += "<Part refID=\"" + id + "\" designID=\"" + std::to_string(3000 + b % 500) +
             ";1\" materials=\"" + std::to_string(b % 300) + ":ShinyPlastic\"";
        // Multiples of 7 are tested first, so brick 77 is Flex and not a sticker. Brick 0 is Flex
        // as well, so the first sticker is brick 11, stuck to part 10, and b - 1 is never
        // negative.
        if (b % 7 == 0)
        {
            s += " partType=\"Flex\"><Bone refID=\"" + id +
                 "\" transformation=\"1,0,0,0,1,0,0,0,1,0.5,1.25,-2\"/></Part>";
        }
        else if (b % 11 == 0)
        {
            s += " partType=\"Sticker\" decoration=\"" + std::to_string(4000 + b) + "_1:front\"><Sticker anchor=\"0.5,0.5\" "
                 "stuckToPartRef=\"" + std::to_string(b - 1) + "\"/></Part>";
        }
        else
        {
            s += " decoration=\"print" + id + ";1:top\"/>";
        }
        s += "</Brick>\n";
    }
    s += "</Bricks>\n<Bags>";
    AppendNumberedBags(s, bricks, false);
    s += "</Bags>\n<BuildingInstruction><Steps name=\"root\" cameraType=\"Standard\" cameraDistance=\"50\">\n";
    int step = 0;
    int explode = 0;
    auto emitStep = [&](const std::string& inner) {
        const int b = step % bricks;
        // The id takes the number before the increment, while the test for an explode below sees
        // the number after it.
        const std::string id = std::to_string(step++);
        s += "<Step refID=\"" + id + "\" name=\"step " + id +
             "\" cameraDistance=\"25\" cameraFocusPoint=\"0,1.5,0\" inBricksFitting=\"-1,-1,-1,1,1,1\" "
             "visibleFitting=\"-2,-2,-2,2,2,2\" subBuildFitting=\"-3,-3,-3,3,3,3\">";
        s += "<In brickRef=\"" + std::to_string(b) + "\"/><In brickRef=\"" + std::to_string((b + 1) % bricks) + "\"/>";
        s += inner;
        s += "<Added brickRefs=\"" + std::to_string(b) + "," + std::to_string((b + 1) % bricks) + "\"/>";
        s += "<Ghosted brickRefs=\"" + std::to_string((b + 2) % bricks) + "\" opacity=\"0.4\"/>";
        // True for steps 2, 5, 8 and so on, since step has already moved on by one.
        if (step % 3 == 0)
        {
            // Rounds down to a multiple of 7, for instance 12 to 7, because only those bricks have
            // a bone for the arrow to refer to. The result never exceeds b, so the part exists.
            const int flex = (b / 7) * 7;
            s += "<Explode refID=\"" + std::to_string(explode++) +
                 "\" position=\"0,0,1\" explosionPosition=\"0,0,3\"><Parts partRefs=\"" + std::to_string(flex) +
                 "\"/><Arrow boneRef=\"" + std::to_string(flex) +
                 "\" position=\"0,1,0\" headOffset=\"1\" tailOffset=\"2\"/></Explode>";
            s += "<FunctionArrows><StraightArrow length=\"2\" position=\"0,1,0\" rotation=\"0,0,0,1\"/></FunctionArrows>";
        }
        s += "</Step>\n";
    };
    for (int sb = 0; sb < subBuilds; ++sb)
        AppendSubBuildInAStep(
            s, "<SubBuild refID=\"" + std::to_string(sb) + "\" name=\"sub " + std::to_string(sb) + "\">",
            stepsPerSubBuild, emitStep);
    s += "</Steps></BuildingInstruction>\n</KORDL>\n";
    return s;
}

// The same kind of content in the version 9 form: uuid references, several instructions
// joined by a flow graph, part and bone overrides per instruction (private brick copies),
// variant bone lists.
inline std::string GenerateFileV9(int bricks, int instructions, int subBuilds, int stepsPerSubBuild, bool uuids)
{
    // At least one brick is needed as soon as there is an instruction: the overrides below divide
    // by the brick count even when no step is written.
    std::string s;
    s.reserve(static_cast<size_t>(bricks) * 500 +
              static_cast<size_t>(instructions * subBuilds * stepsPerSubBuild) * 900);
    s += R"(<?xml version="1.0" encoding="utf-8"?>)"
         "\n<KORDL versionMajor=\"9\" versionMinor=\"0\" name=\"generated\">\n"
         "<Meta><Set number=\"1\"/></Meta>\n<Cameras><Camera uuid=\"cam\" name=\"c\" distance=\"10\" "
         "position=\"1,2,3\" rotation=\"0,0,0,1\" fieldOfView=\"30\"/></Cameras>\n<Bricks>\n";
    for (int b = 0; b < bricks; ++b)
    {
        const std::string id = std::to_string(b);
        const std::string design = std::to_string(3000 + b % 500);
        s += "<Brick uuid=\"" + Id(uuids, "brick", b) + "\" designID=\"" + design + ";1\" itemNos=\"" +
             std::to_string(400000 + b) + "\"><Part uuid=\"" + Id(uuids, "part", b) + "\" designID=\"" +
             design + ";1\" materials=\"" + std::to_string(b % 300) + ":ShinyPlastic\"";
        // The main bone and the variant's bone use different kinds, so their ids differ for the
        // same brick. The variant id, the design with ";3", is what the overrides of the
        // instructions refer to.
        if (b % 7 == 0)
            s += " partType=\"Flex\" variantID=\"" + design + ";2\"><Bone uuid=\"" + Id(uuids, "bone", b) +
                 "\" transformation=\"1,0,0,0,1,0,0,0,1,0.5,1.25,-2\"/><Variant variantID=\"" + design +
                 ";3\"><Bone uuid=\"" + Id(uuids, "vbone", b) + "\" position=\"0,1,0\"/></Variant></Part>";
        else if (b % 11 == 0)
            s += " partType=\"Sticker\" decoration=\"" + std::to_string(4000 + b) +
                 "_1:front\"><Sticker anchor=\"0.5,0.5\" stuckToPartRef=\"" + Id(uuids, "part", b - 1) +
                 "\"/></Part>";
        else
            s += " decoration=\"print" + id + ";1:top\"/>";
        s += "</Brick>\n";
    }
    s += "</Bricks>\n<Bags>";
    AppendNumberedBags(s, bricks, uuids);
    s += "</Bags>\n<BuildingInstructions>\n";
    // These counters are declared outside the instruction loop so that step, explode and sub-build
    // ids run on from one instruction to the next and stay unique in the document.
    int step = 0;
    int explode = 0;
    int subBuild = 0;
    auto brick = [&](int b) { return Id(uuids, "brick", b % bricks); };
    for (int bi = 0; bi < instructions; ++bi)
    {
        s += "<BuildingInstruction uuid=\"" + Id(uuids, "bi", bi) + "\" name=\"bi " + std::to_string(bi) +
             "\"><Configuration>";
        for (int o = 0; o < 20; ++o)
        {
            // Picks a Flex part, the kind that has a variant: with 100 bricks, bi 1 and o 0 give
            // 140 % 100 = 40, rounded down to part 35, whose variant is "3035;3". With few bricks
            // a part can come up twice in one configuration; there o 0 and o 15 of the first
            // instruction both give part 0.
            const int flex = ((bi * 20 + o) * 7) % bricks / 7 * 7;
            s += "<Part partRef=\"" + Id(uuids, "part", flex) + "\" variantID=\"" +
                 std::to_string(3000 + flex % 500) + ";3\" decoration=\"alt" + std::to_string(o) +
                 ";1:top\"/>";
        }
        s += "</Configuration><Steps name=\"root\" cameraType=\"Standard\" cameraDistance=\"50\">\n";
        auto emitStep = [&](const std::string& inner)
        {
            // Kept unwrapped, since the step's uuid needs the running number; the brick lambda
            // wraps it for references. With 10 bricks, step 12 refers to bricks 2, 3 and 4.
            const int b = step;
            const std::string id = std::to_string(step++);
            s += "<Step uuid=\"" + Id(uuids, "step", b) + "\" name=\"step " + id +
                 "\" cameraDistance=\"25\" cameraFocusPoint=\"0,1.5,0\" inBricksFitting=\"-1,-1,-1,1,1,1\" "
                 "visibleFitting=\"-2,-2,-2,2,2,2\" subBuildFitting=\"-3,-3,-3,3,3,3\">";
            s += "<In brickRef=\"" + brick(b) + "\"/><In brickRef=\"" + brick(b + 1) + "\"/>";
            s += inner;
            s += "<Added><Brick brickRef=\"" + brick(b) + "\"/><Brick brickRef=\"" + brick(b + 1) + "\"/></Added>";
            s += "<Ghosted opacity=\"0.4\"><Brick brickRef=\"" + brick(b + 2) + "\"/></Ghosted>";
            if (step % 3 == 0)
            {
                const int flex = (b % bricks) / 7 * 7;
                s += "<Explode uuid=\"" + Id(uuids, "explode", explode++) +
                     "\" position=\"0,0,1\" explosionPosition=\"0,0,3\"><Part partRef=\"" +
                     Id(uuids, "part", flex) + "\"/></Explode>";
                s += "<FunctionArrows><StraightArrow length=\"2\" position=\"0,1,0\" rotation=\"0,0,0,1\"/></FunctionArrows>";
            }
            s += "</Step>\n";
        };
        for (int sb = 0; sb < subBuilds; ++sb, ++subBuild)
            AppendSubBuildInAStep(s,
                                  "<SubBuild uuid=\"" + Id(uuids, "sb", subBuild) + "\" name=\"sub " +
                                      std::to_string(subBuild) + "\">",
                                  stepsPerSubBuild, emitStep);
        s += "</Steps></BuildingInstruction>\n";
    }
    s += "</BuildingInstructions>\n<BIGraph><GraphNode uuid=\"root\">";
    for (int bi = 0; bi < instructions; ++bi)
        s += "<BINode uuid=\"" + Id(uuids, "node", bi) + "\" buildingInstructionRef=\"" +
             Id(uuids, "bi", bi) + "\"/>";
    // Chains the instructions in order, each depending on the one before: three give 0 to 1 and 1
    // to 2, and a single one gives no dependency.
    for (int bi = 1; bi < instructions; ++bi)
        s += "<Dependency predecessorRef=\"" + Id(uuids, "node", bi - 1) + "\" successorRef=\"" +
             Id(uuids, "node", bi) + "\"/>";
    s += "</GraphNode></BIGraph>\n</KORDL>\n";
    return s;
}
}  // namespace BenchModels
