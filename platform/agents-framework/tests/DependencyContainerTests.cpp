/*
 * Checks how DependencyContainer stores, finds and disposes its bindings. The type given to Bind
 * is the key to it all: it decides which lookups succeed and whether the container disposes the
 * instance. The services below count their disposals or run a callback during them, so the tests
 * can see what happens while Dispose walks the bindings. After Dispose the container is empty and
 * can be filled again.
 */
#include "AgentTestSupport.h"

using namespace AgentTests;
using VEXO::ModelSDK::Logging::LogLevel;

namespace
{
// Does not derive from IDisposable, so a binding under this type does not show that the instance
// behind it can be disposed.
class ITrackingService
{
public:
    virtual ~ITrackingService() = default;
};
class TrackingService : public ITrackingService, public IDisposable
{
public:
    int disposed = 0;
    void Dispose() override { ++disposed; }
};
class IDisposableService : public IDisposable
{
};
class DisposableService : public IDisposableService
{
public:
    int disposed = 0;
    void Dispose() override { ++disposed; }
};
/// A service that looks a binding of its container up while it is disposed.
class IClosingService : public IDisposable
{
};
class ClosingService : public IClosingService
{
public:
    // Has to be set before the service is disposed: calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> onDispose;
    void Dispose() override { onDispose(); }
};
}  // namespace

// The messages checked below show only the last part of these names:
// "ZORVPlatform.Tracking.TrackingService" appears as "TrackingService".
ENGINE_REGISTER_TYPE(ITrackingService, void, "ZORVPlatform.Tracking.ITrackingService")
ENGINE_REGISTER_TYPE(TrackingService, void, "ZORVPlatform.Tracking.TrackingService")
ENGINE_REGISTER_TYPE(IDisposableService, void, "AgentTests.IDisposableService")
ENGINE_REGISTER_TYPE(IClosingService, void, "AgentTests.IClosingService")

class DependencyContainerTest : public AgentFixture
{
};

TEST_F(DependencyContainerTest, FindsOnlyByTheExactBoundType)
{
    DependencyContainer c;
    auto service = std::make_shared<TrackingService>();
    c.Bind<ITrackingService>(service);
    EXPECT_EQ(c.Get<ITrackingService>().get(), service.get());
    try
    {
        // The bound instance is a TrackingService, but it was bound as ITrackingService, and the
        // container does not search by the class of the instance. Get reports the miss by
        // throwing, TryGet by returning null.
        c.Get<TrackingService>();
        FAIL() << "expected a failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Type of TrackingService not found in the container");
    }
    EXPECT_EQ(c.TryGet<TrackingService>(), nullptr);
}

TEST_F(DependencyContainerTest, SecondBindingWarnsOnceAndWins)
{
    DependencyContainer c;
    auto first = std::make_shared<TrackingService>();
    auto second = std::make_shared<TrackingService>();
    c.Bind<ITrackingService>(first);
    // A binding of another type between the two shows that the overwrite leaves it alone. The
    // count is then 2, the int and the replaced service, not 3.
    c.BindValue<int>(3);
    c.Bind<ITrackingService>(second);
    EXPECT_EQ(c.Get<ITrackingService>().get(), second.get());
    EXPECT_EQ(*c.Get<int>(), 3);
    EXPECT_EQ(c.Count(), 2u);
    EXPECT_EQ(LogMessages(LogLevel::Warn),
              (std::vector<std::string>{"Type of ITrackingService already exists in the container and will be overwritten"}));
}

TEST_F(DependencyContainerTest, NullInstanceIsReturnedAsNull)
{
    DependencyContainer c;
    // A type bound to null counts as bound, so Get hands out the null instead of throwing as it
    // does for a missing type.
    c.Bind<ITrackingService>(std::shared_ptr<ITrackingService>());
    EXPECT_EQ(c.Get<ITrackingService>(), nullptr);
}

TEST_F(DependencyContainerTest, DisposesOnlyWhatIsBoundUnderADisposableType)
{
    DependencyContainer c;
    auto tracking = std::make_shared<TrackingService>();  // disposable class, bound under a plain interface
    auto disposable = std::make_shared<DisposableService>();
    c.Bind<ITrackingService>(tracking);
    c.Bind<IDisposableService>(disposable);

    ITestControl* control = root->Make("bound", rootRect);  // owned by the agent tree
    // Bound as a raw pointer: the container calls Dispose on the control but does not own its
    // memory.
    c.Bind<ITestControl>(control);
    // Making the control may have written entries already; after this the first entry comes from
    // the disposal.
    Journal().clear();

    c.Dispose();
    EXPECT_EQ(tracking->disposed, 0);
    EXPECT_EQ(disposable->disposed, 1);
    EXPECT_EQ(Journal().front(), "bound.OnDispose");
    EXPECT_EQ(c.Count(), 0u);
    c.Dispose();  // nothing left
    EXPECT_EQ(disposable->disposed, 1);
    c.Bind<ITrackingService>(tracking);  // can be filled again
    EXPECT_EQ(c.Count(), 1u);
}

TEST_F(DependencyContainerTest, ADisposalStillFindsTheBindingsOfItsContainer)
{
    // Bound before the service that looks up, the service itself, bound after it.
    for (const char* lookedUp : {"before", "itself", "after"})
    {
        SCOPED_TRACE(lookedUp);
        DependencyContainer c;
        auto tracking = std::make_shared<TrackingService>();
        auto disposable = std::make_shared<DisposableService>();
        auto closing = std::make_shared<ClosingService>();
        const std::string which = lookedUp;
        std::vector<bool> found;
        // The captures are references, so the closure does not own the service that stores it. A
        // copied shared_ptr would form a cycle and keep the service alive.
        closing->onDispose = [&]
        {
            if (which == "before")
                found.push_back(c.Get<ITrackingService>() == tracking);
            else if (which == "itself")
                found.push_back(c.Get<IClosingService>() == closing);
            else
                found.push_back(c.Get<IDisposableService>() == disposable);
            c.Dispose();  // asked again from inside the disposal: the walk under way goes on
        };
        // The service that looks up is bound in the middle. Whichever way the walk goes, one
        // neighbour is already passed and the other not yet reached, and both must still be found.
        // So no binding may be removed before the walk is over.
        c.Bind<ITrackingService>(tracking);
        c.Bind<IClosingService>(closing);
        c.Bind<IDisposableService>(disposable);

        ASSERT_NO_THROW(c.Dispose());
        // Exactly one entry: the inner Dispose call must not run this service's disposal again, or
        // a second result would follow.
        EXPECT_EQ(found, std::vector<bool>{true});
        EXPECT_EQ(disposable->disposed, 1) << "the binding after the one that looked up is disposed once";
        EXPECT_EQ(c.Count(), 0u);
        EXPECT_FALSE(c.Contains<IClosingService>());
    }
}

TEST_F(DependencyContainerTest, ADisposalThatFailsStopsNeitherTheOthersNorTheEmptying)
{
    DependencyContainer c;
    auto failing = std::make_shared<ClosingService>();
    failing->onDispose = [] { throw std::runtime_error("could not let go"); };
    auto disposable = std::make_shared<DisposableService>();
    c.Bind<IClosingService>(failing);
    c.Bind<IDisposableService>(disposable);

    // The error still reaches the caller, but only after the remaining binding is disposed and the
    // container emptied. Letting it out at once would leave both undone.
    EXPECT_THROW(c.Dispose(), std::runtime_error);
    EXPECT_EQ(disposable->disposed, 1);
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_NO_THROW(c.Dispose());  // nothing left to dispose a second time
    EXPECT_EQ(disposable->disposed, 1);
}
