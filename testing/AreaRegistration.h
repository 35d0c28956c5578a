#pragma once
// The tests' part of the start-up registration. A test executable whose tests need registered
// types, templates or agent rows runs the Register functions of its own area and of the areas
// below it, lowest first, before its first test (the host runs `Tavro::RegisterAreas()` at
// start-up; lower areas cannot link host/). Once, at namespace scope of one of its files:
//
//     ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace ZorvTesting
{

using AreaRegisterFunction = void (*)();

/// The types the Register functions registered (not the test executable's own types, which it
/// registers at static initialisation, before them).
inline std::vector<const Engine::TypeInfo*>& TypesRegisteredByAreas()
{
    static std::vector<const Engine::TypeInfo*> types;
    return types;
}

/// Runs the given Register functions, in order, when the test program starts its tests.
class AreaRegistrationEnvironment final : public ::testing::Environment
{
public:
    explicit AreaRegistrationEnvironment(std::vector<AreaRegisterFunction> functions) : _functions(std::move(functions))
    {
    }

    void SetUp() override
    {
        const std::vector<const Engine::TypeInfo*> all = Engine::TypeRegistry::All();
        const std::set<const Engine::TypeInfo*> before(all.begin(), all.end());
        for (AreaRegisterFunction f : _functions)
        {
            f();
        }
        for (const Engine::TypeInfo* info : Engine::TypeRegistry::All())
        {
            if (before.count(info) == 0)
            {
                TypesRegisteredByAreas().push_back(info);
            }
        }
    }

private:
    std::vector<AreaRegisterFunction> _functions;
};

/// Adds the environment (GoogleTest owns it).
inline bool RegisterAreasBeforeTests(std::initializer_list<AreaRegisterFunction> functions)
{
    ::testing::AddGlobalTestEnvironment(new AreaRegistrationEnvironment(functions));
    return true;
}

}  // namespace ZorvTesting

#define ZORV_TEST_REGISTER_AREAS(...)                                                                \
    namespace                                                                                      \
    {                                                                                              \
    [[maybe_unused]] const bool zorvAreasRegisteredBeforeTests =                                   \
        ::ZorvTesting::RegisterAreasBeforeTests({__VA_ARGS__});                                    \
    }
