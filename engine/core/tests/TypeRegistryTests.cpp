/*
 * Checks a type registry that links C++ types to names, bases, factories and text-driven methods.
 * The sample types are registered during static initialization, before any test runs, and the
 * tests then look them up through base references or by name. Methods are added inside the last
 * test, since they belong to types already registered.
 */
#include <gtest/gtest.h>

#include "engine/core/TypeRegistry.h"

namespace Sample
{
struct Control
{
    // Makes the type polymorphic, so an object's real type can be found through a base reference
    // and a created object can be deleted through this base.
    virtual ~Control() = default;
};
template <class P>
struct TypedControl : Control
{
};
struct Presentation
{
};
// Unrelated to Control and listed first among the bases of StepViewControl, so the Control part
// doesn't sit at the object's start. Conversions must adjust the pointer, which a plain
// reinterpretation would get wrong.
struct Listener
{
    virtual ~Listener() = default;
    std::string heard;
};
struct StepViewControl : Listener, TypedControl<Presentation>
{
    int steps = 0;
};
struct AbstractThing : Control
{
    virtual void Run() = 0;
};
}  // namespace Sample

// The arguments are the type, its registered base and its full name, with void for a type that has
// no base.
ENGINE_REGISTER_TYPE(Sample::Control, void, "Sample.Agents.Control")
ENGINE_REGISTER_TYPE(Sample::StepViewControl, Sample::TypedControl<Sample::Presentation>, "Sample.Agents.StepViewControl")

namespace
{
// Registered after its derived type on purpose: the base link is made when it arrives.
const auto& typedControl = Engine::TypeRegistry::Register<Sample::TypedControl<Sample::Presentation>, Sample::Control>(
    "Sample.Agents.TypedControl`1[Sample.Presentation]", "Sample.Agents.TypedControl`1");
const auto& abstractThing = Engine::TypeRegistry::Register<Sample::AbstractThing, Sample::Control>("Sample.AbstractThing");
}  // namespace

using Engine::TypeRegistry;

TEST(TypeRegistryTest, NamesBasesAndTests)
{
    Sample::StepViewControl view;
    const Sample::Control& asBase = view;
    EXPECT_EQ(TypeRegistry::NameOf(asBase), "StepViewControl");
    EXPECT_EQ(TypeRegistry::FullNameOf(asBase), "Sample.Agents.StepViewControl");
    EXPECT_TRUE(TypeRegistry::Is<Sample::Control>(asBase));
    EXPECT_TRUE((TypeRegistry::Is<Sample::TypedControl<Sample::Presentation>>(asBase)));
    EXPECT_FALSE(TypeRegistry::Is<Sample::AbstractThing>(asBase));
    EXPECT_TRUE(TypeRegistry::IsExactly<Sample::StepViewControl>(asBase));
    EXPECT_FALSE(TypeRegistry::IsExactly<Sample::Control>(asBase));
    // The short name comes from the generic name. Cutting the full name at its last dot would give
    // "Presentation]".
    EXPECT_EQ(typedControl.name, "TypedControl`1");

    const auto* info = TypeRegistry::Of<Sample::StepViewControl>();
    ASSERT_NE(info, nullptr);
    // Searches up the chain of bases by generic name, without the type argument, and must return
    // the very entry made at registration.
    EXPECT_EQ(info->FindGenericBase("Sample.Agents.TypedControl`1"), &typedControl);
    EXPECT_EQ(TypeRegistry::FindByName("StepViewControl"), info);
    EXPECT_EQ(TypeRegistry::Of<Sample::Presentation>(), nullptr);
}

TEST(TypeRegistryTest, CreateByFullName)
{
    auto created = TypeRegistry::Create<Sample::Control>("Sample.Agents.StepViewControl");
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(TypeRegistry::IsExactly<Sample::StepViewControl>(*created));
    EXPECT_NE(TypeRegistry::Create<Sample::StepViewControl>("Sample.Agents.StepViewControl"), nullptr);
    EXPECT_EQ(TypeRegistry::Create<Sample::Control>("Sample.Unknown"), nullptr);
    EXPECT_EQ(TypeRegistry::Create<Sample::Control>("Sample.AbstractThing"), nullptr);  // abstract
    // The type exists and can be created, but it doesn't derive from the requested one, so the
    // result is null.
    EXPECT_EQ(TypeRegistry::Create<Sample::AbstractThing>("Sample.Agents.StepViewControl"), nullptr);
    (void)abstractThing;
}

TEST(TypeRegistryTest, SendMessageCallsNearestRegisteredMethod)
{
    // The handler gets a Control and crosses over to the Listener base, which needs dynamic_cast
    // because neither type derives from the other.
    ASSERT_TRUE(TypeRegistry::RegisterMethod<Sample::Control>(
        "AnimEvent", [](Sample::Control& c, const std::string& text)
        { dynamic_cast<Sample::Listener&>(c).heard = "control:" + text; }));
    ASSERT_TRUE(TypeRegistry::RegisterMethod<Sample::StepViewControl>(
        "SetSteps", [](Sample::StepViewControl& v, const std::string& text) { v.steps = std::stoi(text); }));
    // Refused, because Presentation was never registered itself.
    EXPECT_FALSE(TypeRegistry::RegisterMethod<Sample::Presentation>("X", [](Sample::Presentation&, const std::string&) {}));

    Sample::StepViewControl view;
    Sample::Control& asControl = view;
    EXPECT_TRUE(TypeRegistry::SendMessage(asControl, "SetSteps", "12"));
    EXPECT_EQ(view.steps, 12);
    EXPECT_TRUE(TypeRegistry::SendMessage(asControl, "AnimEvent", "pulse"));  // found on a base, reached through a
                                                                           // second base class
    EXPECT_EQ(view.heard, "control:pulse");
    // No type in the chain has a method of this name, so the call returns false and doesn't throw.
    EXPECT_FALSE(TypeRegistry::SendMessage(asControl, "pressesBegan", ""));
}
