// The render graph on the recording backend: culling, pass order, the allocation and reuse
// sequence, shared textures across frames, target sizes and uniforms of recorded operations.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/RenderTexture.h"

using namespace Engine;

namespace
{
// Pass data for render functions that need no values from recording. The type passed to
// AddRenderPass must also be the one named in SetRenderFunc, so even an empty pass needs a type.
struct NoData
{
};

// Carries handles from recording to the render function, which runs later and gets this same
// object back.
struct TargetData
{
    TextureHandle source;
    TextureHandle target;
};

// Sets name, size and format and leaves the other fields at their defaults. A test that wants a
// clear sets clearBuffer on the result itself.
TextureDesc Desc(const std::string& name, int w, int h, GraphicsFormat format = GraphicsFormat::R8G8B8A8_UNorm)
{
    TextureDesc d;
    d.name = name;
    d.width = w;
    d.height = h;
    d.format = format;
    return d;
}

/// A graph, a recording backend and a context, with one frame run per `Frame` call.
class GraphFixture : public ::testing::Test
{
protected:
    // Declaration order matters: the context holds on to the backend, so the backend is
    // constructed first and destroyed last, after the graph.
    RecordingBackend backend;
    ScriptableRenderContext context{backend};
    RenderGraph graph{"RenderGraphPass"};
    CommandBuffer cmd{"RenderGraph_Test"};
    // Filled when render functions run, not when passes are recorded, so a culled pass leaves no
    // entry. Frame does not empty it, so names add up over several frames of one test.
    std::vector<std::string> ran;

    template <class F>
    void Frame(F record)
    {
        // The buffer is shared by all frames of the fixture; without the clear, the commands of
        // the previous frame would be played again.
        cmd.Clear();
        {
            // Closing this inner block ends the scope, and that is when the graph culls, allocates
            // and runs the render functions, which write into cmd. If record throws, the scope
            // drops the frame instead.
            auto scope = graph.RecordAndExecute({"RenderGraph_Test", &cmd, &context, 1});
            record();
        }
        // The buffer is complete only after the scope has closed, so it is handed over here and
        // not inside the block. An exception from the scope skips this line and the two after it,
        // EndFrame included.
        context.ExecuteCommandBuffer(cmd);
        context.Submit();
        // This call is what ages the pool: a texture left unused goes at the fourth frame end
        // after the frame that last used it.
        graph.EndFrame();
    }

    /// A pass that reads `reads`, writes `writes` (colour target 0 for the first) and notes it ran.
    void Pass(const std::string& name, std::vector<TextureHandle> reads, std::vector<TextureHandle> writes,
              bool cullable = true)
    {
        // AddRenderPass points this at the graph's own data object. It stays untouched here, since
        // the render function needs nothing from it.
        NoData* data = nullptr;
        auto builder = graph.AddRenderPass(name, data);
        for (auto r : reads)
        {
            builder.ReadTexture(r);
        }
        for (std::size_t i = 0; i < writes.size(); ++i)
        {
            // Only the first write is bound as a render target. The others are just declared as
            // written, so a depth texture in the list counts for lifetime and culling but is not
            // bound as depth.
            if (i == 0)
            {
                builder.UseColorBuffer(writes[i], 0);
            }
            else
            {
                builder.WriteTexture(writes[i]);
            }
        }
        builder.AllowPassCulling(cullable);
        // The render function runs after Pass has returned, so the label is copied, while the log
        // is reached through a pointer to a fixture member that outlives the frame.
        auto* log = &ran;
        std::string label = name;
        builder.SetRenderFunc<NoData>([log, label](NoData&, RenderGraphContext&) { log->push_back(label); });
    }

    // Reads the graph's report on its last frame and keeps the order in which the passes were
    // recorded.
    std::vector<std::string> Culled() const
    {
        std::vector<std::string> out;
        for (const auto& p : graph.LastFramePasses())
        {
            if (p.culled)
            {
                out.push_back(p.name);
            }
        }
        return out;
    }

    // Turns the allocation events into strings such as "create Color@0 in Opaque", where the
    // number after @ is the pool slot. Tests can then compare a whole frame's sequence at once.
    std::vector<std::string> Sequence() const
    {
        std::vector<std::string> out;
        for (const auto& e : graph.LastAllocationSequence())
        {
            const char* kind = e.kind == TextureAllocationEvent::Kind::Create  ? "create"
                               : e.kind == TextureAllocationEvent::Kind::Reuse ? "reuse"
                                                                               : "release";
            out.push_back(std::string(kind) + " " + e.texture + "@" + std::to_string(e.slot) + " in " + e.pass);
        }
        return out;
    }
};
}  // namespace

// Culling works backwards from the results. Nobody reads ChainB, so "Chain end" goes; that removes
// the one reader of ChainA, so "Chain start" goes too. Opaque stays because Final reads Color and
// writes the backbuffer.
TEST_F(GraphFixture, PassesWhoseResultsNobodyReadsAreCulledTransitively)
{
    Frame(
        [&]
        {
            auto screen = graph.ImportBackbuffer(320, 200);
            auto unread = graph.CreateTexture(Desc("Unread", 8, 8));
            auto color = graph.CreateTexture(Desc("Color", 320, 200));
            auto chainA = graph.CreateTexture(Desc("ChainA", 8, 8));
            auto chainB = graph.CreateTexture(Desc("ChainB", 8, 8));
            Pass("Writes unread", {}, {unread});
            Pass("Chain start", {}, {chainA});
            Pass("Chain end", {chainA}, {chainB});
            Pass("Opaque", {}, {color});
            // Marks and "Globals only" both declare no reads and no writes. The cullable flag is
            // the one difference between them, and it decides that the first runs and the second
            // does not.
            Pass("Marks", {}, {}, /*cullable*/ false);
            Pass("Globals only", {}, {});
            Pass("Final", {color}, {screen});
        });
    EXPECT_EQ(ran, (std::vector<std::string>{"Opaque", "Marks", "Final"}));
    EXPECT_EQ(Culled(), (std::vector<std::string>{"Writes unread", "Chain start", "Chain end", "Globals only"}));
    // The backend sees the same three passes in the same order, so a culled pass leaves nothing in
    // the command buffer either.
    EXPECT_EQ(backend.PassOrder(), (std::vector<std::string>{"Opaque", "Marks", "Final"}));
}

TEST_F(GraphFixture, ALaterWriteWithoutReaderCullsOnlyThatWrite)
{
    // Opaque writes Color, Transparent reads and writes it again and Final reads the newest
    // version, so both writers run; a pass that rewrites Color after Final has no reader and goes.
    Frame(
        [&]
        {
            auto screen = graph.ImportBackbuffer(64, 64);
            auto color = graph.CreateTexture(Desc("Color", 64, 64));
            Pass("Opaque", {}, {color});
            // All four passes use the same handle, and recording order tells the versions apart:
            // this pass reads what Opaque wrote and makes a newer version for Final.
            Pass("Transparent", {color}, {color});
            Pass("Final", {color}, {screen});
            Pass("Late overwrite", {color}, {color});
        });
    EXPECT_EQ(ran, (std::vector<std::string>{"Opaque", "Transparent", "Final"}));
    EXPECT_EQ(Culled(), (std::vector<std::string>{"Late overwrite"}));
}

// No pass reads either target, yet both writers run: a shared or imported texture outlives the
// frame, so its contents can still be read after it.
TEST_F(GraphFixture, WritesToSharedAndImportedTexturesAreNeverCulled)
{
    // A shared handle is made outside any frame and stays valid in later ones, unlike the handles
    // from CreateTexture.
    TextureHandle persistent = graph.CreateSharedTexture(Desc("Cam_PersistentColor", 16, 16));
    // The graph is given the address of this object, so it must live until the frame has run.
    Engine::Texture2D outside(4, 4);
    Frame(
        [&]
        {
            auto imported = graph.ImportTexture(&outside);
            Pass("Cache", {}, {persistent});
            Pass("Into imported", {}, {imported});
        });
    EXPECT_EQ(ran, (std::vector<std::string>{"Cache", "Into imported"}));
}

TEST_F(GraphFixture, TransientTexturesReuseReleasedSlotsWithMatchingDescriptions)
{
    auto record = [&]
    {
        auto screen = graph.ImportBackbuffer(64, 64);
        auto color = graph.CreateTexture(Desc("Color", 64, 64));
        auto blur1 = graph.CreateTexture(Desc("Blur1", 64, 64));
        auto half = graph.CreateTexture(Desc("Blur2", 32, 32));
        auto blur3 = graph.CreateTexture(Desc("Blur3", 64, 64));
        // Final still reads Depth, so slot 1 stays taken for the whole frame. Its format would
        // also keep the colour textures from taking that slot.
        auto depth = graph.CreateTexture(Desc("Depth", 64, 64, GraphicsFormat::D32_SFloat));
        Pass("Opaque", {}, {color, depth});
        Pass("Blur A", {color}, {blur1});     // Color is still read here: Blur1 gets a new slot
        Pass("Blur B", {blur1}, {half});      // other size: new slot; Color's slot is free now
        Pass("Blur C", {half}, {blur3});      // takes Color's slot
        Pass("Final", {blur3, depth}, {screen});
    };
    Frame(record);
    // A pass gets its textures before it runs, and a texture is released after the last pass that
    // uses it. So Blur1 cannot take Color's slot in "Blur A", where both are in use, but Blur3 can
    // take slot 0 two passes later.
    const std::vector<std::string> first = {
        "create Color@0 in Opaque",   "create Depth@1 in Opaque",  "create Blur1@2 in Blur A",
        "release Color@0 in Blur A",  "create Blur2@3 in Blur B",  "release Blur1@2 in Blur B",
        "reuse Blur3@0 in Blur C",    "release Blur2@3 in Blur C", "release Blur3@0 in Final",
        "release Depth@1 in Final",
    };
    EXPECT_EQ(Sequence(), first);
    // Five transients fit in four textures, because Color and Blur3 share one. The imported
    // backbuffer is not counted.
    EXPECT_EQ(backend.createdTextures(), 4);

    // The next frame finds every texture in the pool: nothing new is made.
    ran.clear();
    Frame(record);
    EXPECT_EQ(backend.createdTextures(), 4);
    // The slots and the order are the same as in the first frame, with each create turned into a
    // reuse.
    const std::vector<std::string> second = {
        "reuse Color@0 in Opaque",    "reuse Depth@1 in Opaque",   "reuse Blur1@2 in Blur A",
        "release Color@0 in Blur A",  "reuse Blur2@3 in Blur B",   "release Blur1@2 in Blur B",
        "reuse Blur3@0 in Blur C",    "release Blur2@3 in Blur C", "release Blur3@0 in Final",
        "release Depth@1 in Final",
    };
    EXPECT_EQ(Sequence(), second);

    // Frames that no longer use them let the pool drop them after a few frames.
    for (int i = 0; i < 5; ++i)
    {
        // This frame touches the backbuffer alone, so all four pooled textures sit idle. Five such
        // frames are one more than the pool waits.
        Frame([&] { Pass("Only", {}, {graph.ImportBackbuffer(64, 64)}); });
    }
    EXPECT_EQ(graph.PoolSize(), 0);
    EXPECT_EQ(backend.liveTextures(), 0);
}

TEST_F(GraphFixture, ThePoolCountsFramesNotTheScopesRunInThem)
{
    // One frame of several cameras: the first one's texture has a size of its own, the others run
    // after it in the same frame. Its texture stays for the next frame.
    auto camera = [&](const std::string& name, int size)
    {
        // Each camera records into the same buffer, so it is emptied first and executed before the
        // next camera starts. There is no EndFrame here: a camera is a scope, not a frame.
        cmd.Clear();
        {
            auto scope = graph.RecordAndExecute({"RenderGraph_" + name, &cmd, &context, 1});
            // Nobody reads the colour texture, so the backbuffer write is what keeps this pass
            // from being culled. Without it no texture would be allocated and the pool would stay
            // empty.
            Pass(name, {},
                 {graph.CreateTexture(Desc(name + "Color", size, size)), graph.ImportBackbuffer(32, 32)});
        }
        context.ExecuteCommandBuffer(cmd);
    };
    // Seven scopes share one Submit and one EndFrame. If the pool aged per scope, the six panel
    // scopes would be enough to drop Main's texture before the next frame.
    auto cameras = [&]
    {
        camera("Main", 32);
        for (int i = 0; i < 6; ++i)
        {
            camera("Panel", 8);
        }
        context.Submit();
        graph.EndFrame();
    };
    cameras();
    // One 32x32 texture for Main and one 8x8 texture, which the six panel scopes take in turn.
    EXPECT_EQ(graph.PoolSize(), 2);
    const int made = backend.createdTextures();
    cameras();
    EXPECT_EQ(backend.createdTextures(), made) << "nothing used in the last frame is made again";
    EXPECT_EQ(backend.liveTextures(), 2);

    // Frames without the main camera let its texture go after a few frames.
    for (int i = 0; i < 5; ++i)
    {
        // Main's 32x32 texture does not match the 8x8 request, so it sits idle and is dropped,
        // while the panel's texture is used in each frame and stays.
        Frame(
            [&] {
                Pass("Panel", {},
                     {graph.CreateTexture(Desc("PanelColor", 8, 8)), graph.ImportBackbuffer(32, 32)});
            });
    }
    EXPECT_EQ(graph.PoolSize(), 1);
    EXPECT_EQ(backend.liveTextures(), 1);
}

// A transient of the last recording asked for after its frame ended: the frame's end may have let
// older pool textures go, so the pool moved under the slot it had. It is refused, never resolved
// to another texture or to a slot past the pool.
TEST_F(GraphFixture, ATransientAskedForAfterItsFrameEndedIsRefused)
{
    Frame(
        [&] {
            Pass("Old", {}, {graph.CreateTexture(Desc("OldColor", 16, 16)), graph.ImportBackbuffer(32, 32)});
        });
    // Overwritten in each round, so after the loop it belongs to the last recording and is not
    // simply a handle from some older frame.
    TextureHandle panel;
    for (int i = 0; i < 4; ++i)
    {
        // OldColor takes slot 0 and PanelColor slot 1. The end of the fourth panel frame drops
        // OldColor, so the panel's texture moves to slot 0 after its handle was given slot 1.
        Frame(
            [&]
            {
                panel = graph.CreateTexture(Desc("PanelColor", 8, 8));
                Pass("Panel", {}, {panel, graph.ImportBackbuffer(32, 32)});
            });
    }
    ASSERT_EQ(graph.PoolSize(), 1) << "the old texture went at the last frame's end";
    EXPECT_THROW(graph.Resolve(panel), std::logic_error);
}

// A shared texture keeps its backend texture from frame to frame, and Resolve works on its handle
// between frames too. A new texture is made when the refreshed description needs another
// allocation, and releasing the handle ends its use.
TEST_F(GraphFixture, SharedTexturesKeepTheirTextureAcrossFramesUntilRefreshedOrReleased)
{
    TextureHandle shared = graph.CreateSharedTexture(Desc("Cam_PersistentColor", 100, 50));
    BackendTextureId firstId = 0;
    Frame(
        [&]
        {
            Pass("Cache", {}, {shared});
        });
    firstId = graph.Resolve(shared).id;
    EXPECT_NE(firstId, 0u);
    Frame([&] { Pass("Cache", {}, {shared}); });
    EXPECT_EQ(graph.Resolve(shared).id, firstId) << "same texture next frame";

    TextureDesc renamed = Desc("Cam_PersistentColor", 100, 50);
    // The clear flag is not part of what SameAllocation compares, so this refresh must not replace
    // the texture or lose its contents.
    renamed.clearBuffer = true;
    graph.RefreshSharedTextureDesc(shared, renamed);
    EXPECT_EQ(graph.Resolve(shared).id, firstId) << "same allocation, same texture";
    graph.RefreshSharedTextureDesc(shared, Desc("Cam_PersistentColor", 200, 100));
    EXPECT_NE(graph.Resolve(shared).id, firstId) << "a new size reallocates";
    EXPECT_EQ(graph.GetTextureDesc(shared).width, 200);

    // Release frees the backend texture at once, without waiting for a frame end. The 100x50
    // texture replaced by the refresh is gone by now as well, so the live count is zero.
    graph.ReleaseSharedTexture(shared);
    EXPECT_EQ(graph.SharedTextureCount(), 0);
    EXPECT_THROW(graph.Resolve(shared), std::logic_error);
    EXPECT_EQ(backend.liveTextures(), 0);
}

TEST_F(GraphFixture, TextureSizesOutsideWhatATargetCanHaveAreRefusedEverywhere)
{
    // Frame, shared and refreshed shared textures take the same sizes: 1 to the largest render
    // target a side. A refresh that is refused keeps the texture as it was.
    TextureHandle shared = graph.CreateSharedTexture(Desc("Cam_PersistentColor", 100, 50));
    struct Case
    {
        int width;
        int height;
    };
    // Zero, negative and one past the limit, with the zero and the overshoot tried on both sides,
    // so a check that looks at width alone fails.
    const Case bad[] = {
        {0, 10}, {10, 0}, {-1, 5}, {RenderTexture::MaxSize + 1, 1}, {1, RenderTexture::MaxSize + 1}};
    for (const Case& c : bad)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // CreateTexture works only while a frame is recorded, hence the Frame call. The exception
        // is caught inside it, so the frame closes normally with no passes.
        Frame(
            [&]
            { EXPECT_THROW(graph.CreateTexture(Desc("Color", c.width, c.height)), std::invalid_argument); });
        EXPECT_THROW(graph.CreateSharedTexture(Desc("Shared", c.width, c.height)), std::invalid_argument);
        EXPECT_THROW(graph.RefreshSharedTextureDesc(shared, Desc("Cam_PersistentColor", c.width, c.height)),
                     std::invalid_argument);
        // The size must be checked before the stored description is touched; otherwise a refused
        // refresh would leave the bad size behind.
        EXPECT_EQ(graph.GetTextureDesc(shared).width, 100);
        EXPECT_EQ(graph.GetTextureDesc(shared).height, 50);
    }
    // The five refused shared textures left no entry behind; the one counted is the texture made
    // at the start.
    EXPECT_EQ(graph.SharedTextureCount(), 1);
    // Both limits are inclusive: MaxSize by 1 is accepted here, and 1 by MaxSize for a frame
    // texture below.
    EXPECT_NO_THROW(
        graph.RefreshSharedTextureDesc(shared, Desc("Cam_PersistentColor", RenderTexture::MaxSize, 1)));
    Frame([&] { EXPECT_NO_THROW(graph.CreateTexture(Desc("Color", 1, RenderTexture::MaxSize))); });
    graph.ReleaseSharedTexture(shared);
}

TEST_F(GraphFixture, ARenderFunctionCannotStartAnotherFrameOfItsGraph)
{
    // A frame of the same graph started from inside a pass would reset the passes being run
    // (the running render function among them): it is refused, and the frame runs to its end.
    CommandBuffer inner{"Inner"};
    bool refused = false;
    Frame(
        [&]
        {
            TextureHandle color = graph.CreateTexture(Desc("Color", 8, 8));
            NoData* data = nullptr;
            auto first = graph.AddRenderPass("Outer", data);
            first.UseColorBuffer(color, 0);
            first.AllowPassCulling(false);
            std::string label = "Outer";
            // The label is copied because the recording lambda has returned by the time this runs.
            // The test's own locals, inner and refused, live until the test ends and can be
            // captured by reference.
            first.SetRenderFunc<NoData>(
                [&, label](NoData&, RenderGraphContext&)
                {
                    // The exception is caught within the render function, since one that escapes
                    // would end the outer frame.
                    try
                    {
                        // Throws before the next line is reached, so "Nested" is never added to
                        // the passes being run.
                        auto nested = graph.RecordAndExecute({"Inner", &inner, &context, 2});
                        Pass("Nested", {}, {graph.CreateTexture(Desc("Other", 4, 4))}, false);
                    }
                    catch (const std::logic_error&)
                    {
                        refused = true;
                    }
                    ran.push_back(label);
                });
            // Runs after the refused attempt, which shows that the outer frame's pass list and its
            // Color texture survived it.
            Pass("After", {color}, {}, false);
        });
    EXPECT_TRUE(refused);
    EXPECT_EQ(ran, (std::vector<std::string>{"Outer", "After"}));
    // The refusal must not leave the graph marked as recording, or the next frame could not start.
    EXPECT_FALSE(graph.IsRecording());
    Frame([&] { Pass("Next", {}, {graph.CreateTexture(Desc("Color", 8, 8))}, false); });
    EXPECT_EQ(ran.back(), "Next") << "the graph records again after the refused frame";
}

TEST_F(GraphFixture, EndingTheFrameFromInsideAPassLeavesThePoolToTheFrameThatRuns)
{
    // "Old" has been unused long enough to go at the next end of a frame; "Color" comes after it
    // in the pool and is in use while a render function ends the frame (a refused nested render
    // still ends its frame). The running frame keeps its pool as it was.
    Frame([&] { Pass("Old", {}, {graph.CreateTexture(Desc("Old", 16, 16)), graph.ImportBackbuffer(8, 8)}); });
    // Three idle frame ends leave "Old" one short of being dropped, so the very next end that
    // counts would remove it.
    for (int i = 0; i < 3; ++i)
    {
        Frame(
            [&] {
                Pass("Color", {}, {graph.CreateTexture(Desc("Color", 8, 8)), graph.ImportBackbuffer(8, 8)});
            });
    }
    // The rest of the test needs "Old" in slot 0 and "Color" in slot 1. With one texture already
    // gone, the checks below would prove nothing.
    ASSERT_EQ(graph.PoolSize(), 2);
    cmd.Clear();
    {
        // Written out instead of calling Frame, because the pool has to be looked at between the
        // end of the scope and the end of the frame.
        auto scope = graph.RecordAndExecute({"RenderGraph_Test", &cmd, &context, 1});
        TextureHandle color = graph.CreateTexture(Desc("Color", 8, 8));
        NoData* data = nullptr;
        auto builder = graph.AddRenderPass("Color", data);
        builder.UseColorBuffer(color, 0);
        builder.WriteTexture(graph.ImportBackbuffer(8, 8));
        // The frame end arrives while Color is in use. Dropping "Old" now would move Color from
        // slot 1 to slot 0, and the release after the pass would then use a slot past the end of
        // the pool.
        builder.SetRenderFunc<NoData>([&](NoData&, RenderGraphContext&) { graph.EndFrame(); });
    }
    EXPECT_EQ(graph.PoolSize(), 2) << "nothing leaves the pool while the frame's passes run";
    // Reuse and release name the same slot, so the pool did not move while the pass ran.
    EXPECT_EQ(Sequence(), (std::vector<std::string>{"reuse Color@1 in Color", "release Color@1 in Color"}));
    context.ExecuteCommandBuffer(cmd);
    context.Submit();
    graph.EndFrame();
    EXPECT_EQ(graph.PoolSize(), 1) << "the frame's own end lets the old texture go";
    EXPECT_EQ(backend.liveTextures(), 1);
}

TEST_F(GraphFixture, HandlesOfAnEarlierFrameAreRefused)
{
    TextureHandle old;
    Frame(
        [&]
        {
            old = graph.CreateTexture(Desc("Color", 8, 8));
            Pass("Uses", {}, {old}, false);
        });
    cmd.Clear();
    // The old handle has to be tried while a later frame is being recorded, so recording is opened
    // here without a scope.
    graph.BeginRecording({"next", &cmd, &context, 2});
    NoData* data = nullptr;
    auto builder = graph.AddRenderPass("Stale", data);
    // The stale handle is refused when the pass declares it, before anything runs, so it cannot
    // stand for a texture of the new frame.
    EXPECT_THROW(builder.ReadTexture(old), std::logic_error);
    // The pass was added with NoData. Accepting this function would hand it a NoData object as if
    // it were a TargetData.
    EXPECT_THROW(builder.SetRenderFunc<TargetData>([](TargetData&, RenderGraphContext&) {}), std::logic_error)
        << "a render function of another data type";
}

TEST_F(GraphFixture, AnExceptionWhileRecordingDropsTheFrameAndLeavesTheGraphUsable)
{
    // The exception leaves the scope while the frame is still being recorded, so the scope must
    // drop its passes instead of running them: "Recorded" is complete, yet it must not run.
    EXPECT_THROW(Frame(
                     [&]
                     {
                         Pass("Recorded", {}, {graph.ImportBackbuffer(8, 8)});
                         throw std::runtime_error("pass failed");
                     }),
                 std::runtime_error);
    EXPECT_TRUE(ran.empty());
    EXPECT_FALSE(graph.IsRecording());
    // The failed frame skipped Submit and EndFrame, and the graph must still accept a new
    // recording.
    Frame([&] { Pass("Next frame", {}, {graph.ImportBackbuffer(8, 8)}); });
    EXPECT_EQ(ran, (std::vector<std::string>{"Next frame"}));
}

// A render function that throws while a transient texture is live ends the frame; the texture's
// pool slot is given back, so frames that keep failing do not grow the pool.
TEST_F(GraphFixture, ARenderFunctionThatThrowsGivesItsTexturesBackToThePool)
{
    auto frame = [&](bool fail)
    {
        Frame(
            [&]
            {
                // Writer creates this texture and Reader is its last user, so it is still
                // allocated when Reader throws.
                TextureHandle scratch = graph.CreateTexture(Desc("Scratch", 8, 8));
                Pass("Writer", {}, {scratch});
                NoData* data = nullptr;
                auto builder = graph.AddRenderPass("Reader", data);
                builder.ReadTexture(scratch);
                // Keeps Reader from being culled, and Reader in turn keeps Writer.
                builder.WriteTexture(graph.ImportBackbuffer(8, 8));
                builder.SetRenderFunc<NoData>(
                    [fail](NoData&, RenderGraphContext&)
                    {
                        if (fail)
                        {
                            throw std::runtime_error("pass failed");
                        }
                    });
            });
    };
    for (int i = 0; i < 4; ++i)
    {
        // Recording succeeds; the exception comes from the render function as the scope closes,
        // and it must reach the caller.
        EXPECT_THROW(frame(true), std::runtime_error);
        // The exception left Frame before its own EndFrame, so the frame is ended here.
        graph.EndFrame();
        EXPECT_FALSE(graph.IsRecording());
        // If a failed frame kept its slot, the next round would find no free 8x8 texture and make
        // another, and the size would grow to 2, 3 and 4.
        EXPECT_EQ(graph.PoolSize(), 1) << "after failed frame " << i;
    }
    frame(false);
    // After four failures the working frame still finds Scratch in slot 0 and gives it back in the
    // usual way.
    EXPECT_EQ(Sequence(),
              (std::vector<std::string>{"reuse Scratch@0 in Writer", "release Scratch@0 in Reader"}));
    EXPECT_EQ(graph.PoolSize(), 1);
}

TEST_F(GraphFixture, RecordedOperationsNameTheirPassTargetsSizesAndUniforms)
{
    auto blitShader = std::make_shared<Shader>("Hidden/KRP/Blur");
    Material blur(blitShader);
    Frame(
        [&]
        {
            auto screen = graph.ImportBackbuffer(1001, 500);
            TargetData* data = nullptr;
            auto builder = graph.AddRenderPass("Final Pass", data);
            TextureDesc d = Desc("FinalBlur1", 500, 250);
            // The pass never clears the texture itself. The flag on the description makes the
            // graph do it, which is the one clear checked below.
            d.clearBuffer = true;
            d.clearColor = Color(0, 0, 0, 1);
            // The transient is created through the builder of the pass that uses it. The pass
            // survives culling because it also writes the backbuffer.
            data->source = builder.CreateTransientTexture(d);
            builder.WriteTexture(data->source);
            data->target = builder.WriteTexture(screen);
            // The material is captured by reference, so it is declared outside the frame and
            // outlives the render function.
            builder.SetRenderFunc<TargetData>(
                [&blur](TargetData& pass, RenderGraphContext& ctx)
                {
                    // The block is gone when the render function returns, before the buffer is
                    // executed, so Blit has to take over its values at the call.
                    MaterialPropertyBlock block;
                    block.SetVector("_BlurOffset", Vector4(0.5f, 0, 0, 0));
                    block.SetTexture("_MainTex", pass.source);
                    ctx.cmd.SetGlobalFloat("_GlobalSpecularPower", 1.5f);
                    ctx.cmd.Blit(pass.source, pass.target, &blur, 0, &block);
                });
        });
    const auto clears = backend.OpsOfType(RenderCommandType::ClearRenderTarget);
    ASSERT_EQ(clears.size(), 1u) << "the texture asked to be cleared is cleared once, at its first pass";
    EXPECT_EQ(clears[0]->pass, "Final Pass");
    EXPECT_EQ(clears[0]->color, Color(0, 0, 0, 1));

    const auto blits = backend.OpsOfType(RenderCommandType::Blit);
    ASSERT_EQ(blits.size(), 1u);
    const RecordedOp& b = *blits[0];
    EXPECT_EQ(b.pass, "Final Pass");
    // A blit is recorded under the name of its material's shader.
    EXPECT_EQ(b.name, "Hidden/KRP/Blur");
    EXPECT_EQ(b.source.name, "FinalBlur1");
    EXPECT_EQ(b.source.width, 500);
    EXPECT_EQ(b.source.height, 250);
    ASSERT_EQ(b.colors.size(), 1u);
    EXPECT_EQ(b.colors[0].name, "<backbuffer>");
    EXPECT_EQ(b.colors[0].width, 1001);
    // Only the two values of the block belong to the blit, in the order they were set. The global
    // float set just before it is an operation of its own.
    ASSERT_EQ(b.uniforms.size(), 2u);
    EXPECT_EQ(b.uniforms[0].name, "_BlurOffset");
    EXPECT_FLOAT_EQ(b.uniforms[0].value.x, 0.5f);
    EXPECT_EQ(b.uniforms[1].name, "_MainTex");
    EXPECT_EQ(b.uniforms[1].texture, "FinalBlur1");

    const auto globals = backend.OpsOfType(RenderCommandType::SetGlobalFloat);
    ASSERT_EQ(globals.size(), 1u);
    EXPECT_EQ(globals[0]->name, "_GlobalSpecularPower");
    EXPECT_FLOAT_EQ(globals[0]->uniforms.at(0).value.x, 1.5f);
}

TEST(CommandBuffer, RecordingReusesItsStorage)
{
    CommandBuffer cmd;
    MaterialPropertyBlock block;
    block.SetFloat("_A", 1.0f);
    block.SetFloat("_A", 2.0f);
    ASSERT_EQ(block.values().size(), 1u) << "setting a name again replaces its value";
    EXPECT_FLOAT_EQ(block.values()[0].floatValue, 2.0f);
    const Vector4 lights[2] = {Vector4(1, 2, 3, 4), Vector4(5, 6, 7, 8)};
    // After three rounds the buffer holds the four commands of the last one, not twelve, so Clear
    // really starts it over.
    for (int round = 0; round < 3; ++round)
    {
        cmd.Clear();
        cmd.BeginSample("Pass");
        cmd.SetGlobalVectorArray("_LightDataArray", lights);
        cmd.Blit({}, {}, nullptr, 0, &block);
        cmd.EndSample("Pass");
    }
    ASSERT_EQ(cmd.size(), 4u);
    // Command 1 is the vector array, after BeginSample. The command gives the index of its
    // property, the property gives the start in the shared vector storage, and one past that start
    // is the second light.
    const RenderCommand& array = cmd.commands()[1];
    const ShaderPropertyValue& v = cmd.properties()[array.propertyStart];
    ASSERT_EQ(v.arrayCount, 2u);
    EXPECT_EQ(cmd.vectors()[v.arrayStart + 1], Vector4(5, 6, 7, 8));
    // The block holds one value because "_A" was replaced and not added twice.
    EXPECT_EQ(cmd.commands()[2].propertyCount, 1u);
}

TEST_F(GraphFixture, EveryKindOfOperationIsRecordedWithWhatItCarries)
{
    auto mesh = std::make_shared<Mesh>();
    Material lit(std::make_shared<Shader>("Engine/Lit"));
    Frame(
        [&]
        {
            TargetData* data = nullptr;
            auto builder = graph.AddRenderPass("Everything", data);
            data->target = builder.UseColorBuffer(graph.CreateTexture(Desc("Color", 40, 30)), 0);
            data->source = builder.UseDepthBuffer(graph.CreateTexture(Desc("Depth", 40, 30, GraphicsFormat::D32_SFloat)),
                                                  DepthAccess::Write);
            // No pass reads Color or Depth, so without this the pass would be culled and nothing
            // recorded.
            builder.AllowPassCulling(false);
            builder.SetRenderFunc<TargetData>(
                [&](TargetData&, RenderGraphContext& ctx)
                {
                    ctx.cmd.SetViewport(Rect(2, 3, 20, 10));
                    ctx.cmd.SetViewProjectionMatrices(Matrix4x4::identity, Matrix4x4::identity);
                    ctx.cmd.EnableShaderKeyword("_VEXO_ENABLE_SHADOWS");
                    ctx.cmd.DrawMesh(*mesh, Matrix4x4::identity, lit, 0, 0);
                    MaterialPropertyBlock block;
                    block.SetInt("_DstWidth", 1921);
                    ctx.cmd.DispatchCompute("ImageScaling", "ResizeBilinear", 121, 68, 1, &block);
                    ctx.cmd.DisableShaderKeyword("_VEXO_ENABLE_SHADOWS");
                    ctx.cmd.SetGlobalDepthBias(0.5f, 1.5f);
                    // A local array that ends with the render function, so its matrices have to be
                    // stored in the command buffer by the call.
                    const Matrix4x4 mats[2] = {Matrix4x4::identity, Matrix4x4::Translate({1.0f, 2.0f, 3.0f})};
                    ctx.cmd.SetGlobalMatrixArray("_ShadowMatrices", mats);
                });
        });
    std::vector<std::string> kinds;
    for (const auto& op : backend.OpsInPass("Everything"))
    {
        kinds.push_back(RenderCommandTypeName(op->type));
    }
    // Eight of the eleven operations come from the render function, in call order. The graph adds
    // the other three: the sample around the pass and the render target set before its first
    // command.
    EXPECT_EQ(kinds, (std::vector<std::string>{"BeginSample", "SetRenderTarget", "SetViewport", "SetViewProjection",
                                               "EnableKeyword", "DrawMesh", "DispatchCompute", "DisableKeyword",
                                               "SetGlobalDepthBias", "SetGlobalMatrixArray", "EndSample"}));
    const RecordedOp& bias = *backend.OpsOfType(RenderCommandType::SetGlobalDepthBias).at(0);
    // The two bias values have no fields of their own in a recorded operation; they travel in the
    // red and green parts of its colour.
    EXPECT_FLOAT_EQ(bias.color.r, 0.5f);
    EXPECT_FLOAT_EQ(bias.color.g, 1.5f);
    const RecordedOp& matrices = *backend.OpsOfType(RenderCommandType::SetGlobalMatrixArray).at(0);
    ASSERT_EQ(matrices.uniforms.size(), 1u);
    EXPECT_EQ(matrices.uniforms[0].kind, ShaderPropertyValue::Kind::MatrixArray);
    EXPECT_FLOAT_EQ(matrices.uniforms[0].value.x, 2.0f);
    const RecordedOp& target = *backend.OpsOfType(RenderCommandType::SetRenderTarget).at(0);
    ASSERT_EQ(target.colors.size(), 1u);
    EXPECT_EQ(target.colors[0].name, "Color");
    EXPECT_EQ(target.depth.name, "Depth");
    EXPECT_EQ(target.depth.format, GraphicsFormat::D32_SFloat);
    EXPECT_EQ(backend.OpsOfType(RenderCommandType::SetViewport).at(0)->rect.width, 20.0f);
    const RecordedOp& draw = *backend.OpsOfType(RenderCommandType::DrawMesh).at(0);
    EXPECT_EQ(draw.name, "Engine/Lit");
    // The mesh was given no geometry, yet the call counts as one draw: the backend records calls
    // and does not look at what they would show.
    EXPECT_EQ(draw.drawCount, 1);
    const RecordedOp& dispatch = *backend.OpsOfType(RenderCommandType::DispatchCompute).at(0);
    EXPECT_EQ(dispatch.name, "ImageScaling");
    EXPECT_EQ(dispatch.name2, "ResizeBilinear");
    EXPECT_EQ(dispatch.groups[0], 121);
    EXPECT_EQ(dispatch.groups[1], 68);
    ASSERT_EQ(dispatch.uniforms.size(), 1u);
    EXPECT_EQ(dispatch.uniforms[0].kind, ShaderPropertyValue::Kind::Int);
    // An Int uniform is recorded through the same float vector as the others; 1921 is small enough
    // for a float to hold exactly.
    EXPECT_FLOAT_EQ(dispatch.uniforms[0].value.x, 1921.0f);
    EXPECT_EQ(backend.OpsOfType(RenderCommandType::EnableKeyword).at(0)->name, "_VEXO_ENABLE_SHADOWS");
    // The dispatch is not counted as a draw.
    EXPECT_EQ(backend.drawCount(), 1);
}

// The recording backend counts the textures it made and that were not destroyed since, as a GPU
// backend frees them: destroying one twice, or an id it never made, frees nothing, so a leak is
// not hidden behind a double destroy.
TEST(RecordingBackend, LiveTexturesCountEachTextureMadeUntilItsFirstDestroy)
{
    RecordingBackend backend;
    const BackendTextureId first = backend.CreateTexture(TextureDesc{});
    const BackendTextureId second = backend.CreateTexture(TextureDesc{});
    // With equal ids the destroys below could not tell the two textures apart, so the test stops
    // here.
    ASSERT_NE(first, second);
    EXPECT_EQ(backend.liveTextures(), 2);
    backend.DestroyTexture(first);
    backend.DestroyTexture(first);
    // An id that neither call returned; neither it nor 0 may lower the count.
    backend.DestroyTexture(second + 100);
    backend.DestroyTexture(0);
    EXPECT_EQ(backend.liveTextures(), 1) << "the second texture lives on";
    backend.DestroyTexture(second);
    EXPECT_EQ(backend.liveTextures(), 0);
    // This counts creations and does not go down with the destroys.
    EXPECT_EQ(backend.createdTextures(), 2);
}

// A material's or draw's state number that is no number or beyond int's range (a material file
// may carry 1e10) names no state: the pass's own stands. One in range still sets it.
TEST(ShaderRenderState, StateNumbersOutsideIntsRangeLeaveThePassState)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The pass states its own values for depth test, colour mask and stencil reference, so a
    // wrongly applied number would show up in the comparison.
    ShaderPassSource pass;
    pass.state.zTest = CompareFunction::LessEqual;
    pass.state.colorMask = 0xF;
    pass.state.stencilRef = 3;
    const char* names[] = {"_ZTest", "_ColorMask", "_Stencil", "_SrcBlend", "_StencilOp"};
    // 3e9 is an ordinary float but lies above the largest 32-bit int, 2147483647. C++ leaves
    // converting such a value, an infinity or a NaN to int undefined, so the range has to be
    // checked before the cast.
    for (float bad : {1e10f, -1e10f, 3e9f, inf, -inf, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(bad);
        Material material(nullptr);
        for (const char* name : names)
        {
            material.SetFloat(name, bad);
        }
        // Compares the whole state, so blend and stencil operation are covered along with the
        // three fields set above.
        EXPECT_EQ(ShaderLibrary::ResolveRenderState(pass, &material, {}), pass.state);
        // The same numbers again as properties of a single draw with no material, since both
        // sources can override the pass.
        std::vector<ShaderPropertyValue> properties;
        for (const char* name : names)
        {
            ShaderPropertyValue& v = properties.emplace_back();
            v.nameId = Shader::PropertyToID(name);
            v.kind = ShaderPropertyValue::Kind::Float;
            v.floatValue = bad;
        }
        EXPECT_EQ(ShaderLibrary::ResolveRenderState(pass, nullptr, properties), pass.state);
    }
    // Sets two of the states and leaves the colour mask alone, so the result mixes the material's
    // 7 for the stencil reference with the pass's own 0xF for the mask.
    Material inRange(nullptr);
    inRange.SetFloat("_ZTest", static_cast<float>(CompareFunction::Always));
    inRange.SetFloat("_Stencil", 7.0f);
    const RenderState state = ShaderLibrary::ResolveRenderState(pass, &inRange, {});
    EXPECT_EQ(state.zTest, CompareFunction::Always);
    EXPECT_EQ(state.stencilRef, 7);
    EXPECT_EQ(state.colorMask, 0xF);
}
