/*
 * Registers the abstraction interface and class with the engine's type registry under dotted
 * names.
 */
#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/IAbstraction.h"

ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::IAbstraction, void, "ZORVPlatform.PAC.IAbstraction")
ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::Abstraction, void, "ZORVPlatform.PAC.Abstraction")
